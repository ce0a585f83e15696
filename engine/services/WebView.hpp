#pragma once

#include "engine/services/WebViewFrame.hpp"
#include "engine/services/WebViewMessage.hpp"

#include <functional>
#include <string>

namespace tp::engine {

// An in-app web view over the screen, with the message channel from its page. Destroying the
// object closes the view; a message handler may destroy it.
// Thread safety: main thread only; messages arrive on the main thread.
class WebView {
 public:
  using MessageHandler = std::function<void(const WebViewMessage&)>;
  virtual ~WebView() = default;

  virtual void loadUrl(const std::string& url) = 0;
  [[nodiscard]] virtual const std::string& url() const = 0;
  virtual void setFrame(WebViewFrame frame) = 0;
  [[nodiscard]] virtual WebViewFrame frame() const = 0;
  virtual void show(bool animated) = 0;
  virtual void hide() = 0;
  [[nodiscard]] virtual bool isVisible() const = 0;
  virtual void setMessageHandler(MessageHandler handler) = 0;
  // Whether the page's messages reach the app. A page shown outside the app (the desktop's
  // system browser) cannot post them: whoever waits for one asks for the state it waits for.
  [[nodiscard]] virtual bool postsMessages() const { return true; }
};

}  // namespace tp::engine
