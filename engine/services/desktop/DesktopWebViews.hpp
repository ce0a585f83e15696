#pragma once

#include "engine/services/WebViewService.hpp"

namespace tp::engine {

class UrlOpener;

// Web views on a desktop: showing a view opens its page in the system browser (through the
// address opener, so only web addresses). A browser cannot post the page's messages back, so
// no message ever arrives (the views say so through postsMessages): a screen that waits for a
// page's "close" message polls the state it waits for (an order's state) while the view is
// shown, and hides the view itself.
// Thread safety: main thread only.
class DesktopWebViews final : public WebViewService {
 public:
  explicit DesktopWebViews(UrlOpener& opener) : opener_(opener) {}
  [[nodiscard]] std::unique_ptr<WebView> createWebView() override;

 private:
  UrlOpener& opener_;
};

}  // namespace tp::engine
