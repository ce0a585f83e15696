/*
 * Stands in for an in-app view by sending its page to the system browser. loadUrl() and show()
 * both lead to openOnce(), which hands over an address once the view is shown. Hiding changes only
 * the view's own state; the browser page stays open.
 */
#include "engine/services/desktop/DesktopWebViews.hpp"

#include "engine/services/UrlOpener.hpp"

namespace tp::engine {
namespace {

class BrowserWebView final : public WebView {
 public:
  explicit BrowserWebView(UrlOpener& opener) : opener_(opener) {}

  void loadUrl(const std::string& url) override {
    url_ = url;
    // A new load may open the browser again, even for the same address.
    opened_ = false;
    if (visible_) openOnce();
  }
  [[nodiscard]] const std::string& url() const override { return url_; }
  void setFrame(WebViewFrame frame) override { frame_ = frame; }
  [[nodiscard]] WebViewFrame frame() const override { return frame_; }
  void show(bool) override {
    visible_ = true;
    openOnce();
  }
  void hide() override { visible_ = false; }
  // Shown only once the browser took the page: with no browser to open it nothing shows.
  [[nodiscard]] bool isVisible() const override { return visible_ && opened_; }
  void setMessageHandler(MessageHandler) override {}  // a browser cannot post messages back
  [[nodiscard]] bool postsMessages() const override { return false; }

 private:
  void openOnce() {
    // Showing a hidden view again does not open a second page, but after a refused open the next
    // show() retries.
    if (opened_ || url_.empty()) return;
    opened_ = opener_.openUrl(url_);
  }

  UrlOpener& opener_;
  std::string url_;
  WebViewFrame frame_{};
  bool visible_ = false;
  bool opened_ = false;
};

}  // namespace

std::unique_ptr<WebView> DesktopWebViews::createWebView() { return std::make_unique<BrowserWebView>(opener_); }

}  // namespace tp::engine
