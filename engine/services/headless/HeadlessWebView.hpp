#pragma once

#include "engine/services/WebView.hpp"

namespace tp::engine {

class HeadlessWebViews;

// A web view with no page: it remembers what it was told, and a test plays the page by
// posting messages.
// Thread safety: main thread only.
class HeadlessWebView final : public WebView {
 public:
  explicit HeadlessWebView(HeadlessWebViews& owner);
  ~HeadlessWebView() override;
  HeadlessWebView(const HeadlessWebView&) = delete;
  HeadlessWebView& operator=(const HeadlessWebView&) = delete;

  void loadUrl(const std::string& url) override { url_ = url; }
  [[nodiscard]] const std::string& url() const override { return url_; }
  void setFrame(WebViewFrame frame) override { frame_ = frame; }
  [[nodiscard]] WebViewFrame frame() const override { return frame_; }
  void show(bool animated) override {
    visible_ = true;
    shownAnimated_ = animated;
  }
  void hide() override { visible_ = false; }
  [[nodiscard]] bool isVisible() const override { return visible_; }
  void setMessageHandler(MessageHandler handler) override { handler_ = std::move(handler); }

  // Whether the last show() asked for a transition.
  [[nodiscard]] bool shownAnimated() const { return shownAnimated_; }
  // Delivers `link` as the page's message; false when no handler is set. The handler may
  // destroy this view.
  bool postMessage(const std::string& link);

 private:
  HeadlessWebViews& owner_;
  std::string url_;
  WebViewFrame frame_;
  bool visible_ = false;
  bool shownAnimated_ = false;
  MessageHandler handler_;
};

}  // namespace tp::engine
