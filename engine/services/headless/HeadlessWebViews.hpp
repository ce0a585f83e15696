#pragma once

#include "engine/services/WebViewService.hpp"
#include "engine/services/headless/HeadlessWebView.hpp"

#include <vector>

namespace tp::engine {

// Makes headless web views and keeps track of the open ones for tests.
// Thread safety: main thread only.
class HeadlessWebViews final : public WebViewService {
 public:
  [[nodiscard]] std::unique_ptr<WebView> createWebView() override;

  // Views not yet destroyed, oldest first.
  [[nodiscard]] const std::vector<HeadlessWebView*>& openViews() const { return open_; }
  // The newest open view, or none.
  [[nodiscard]] HeadlessWebView* lastView() const { return open_.empty() ? nullptr : open_.back(); }
  [[nodiscard]] int createdCount() const { return created_; }

  // For the views: join and leave the list.
  void opened(HeadlessWebView* view) { open_.push_back(view); }
  void closed(HeadlessWebView* view);

 private:
  std::vector<HeadlessWebView*> open_;
  int created_ = 0;
};

}  // namespace tp::engine
