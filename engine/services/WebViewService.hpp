#pragma once

#include "engine/services/WebView.hpp"

#include <memory>

namespace tp::engine {

// Makes web views. The service must outlive its views.
// Thread safety: main thread only.
class WebViewService {
 public:
  virtual ~WebViewService() = default;
  [[nodiscard]] virtual std::unique_ptr<WebView> createWebView() = 0;
};

}  // namespace tp::engine
