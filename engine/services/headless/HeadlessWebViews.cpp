#include "engine/services/headless/HeadlessWebViews.hpp"

#include <algorithm>

namespace tp::engine {

HeadlessWebView::HeadlessWebView(HeadlessWebViews& owner) : owner_(owner) { owner_.opened(this); }

HeadlessWebView::~HeadlessWebView() { owner_.closed(this); }

bool HeadlessWebView::postMessage(const std::string& link) {
  if (!handler_) return false;
  // Keep the handler alive on the stack: it may destroy this view.
  const MessageHandler handler = handler_;
  handler(WebViewMessage::parse(link));
  return true;
}

std::unique_ptr<WebView> HeadlessWebViews::createWebView() {
  ++created_;
  return std::make_unique<HeadlessWebView>(*this);
}

void HeadlessWebViews::closed(HeadlessWebView* view) { std::erase(open_, view); }

}  // namespace tp::engine
