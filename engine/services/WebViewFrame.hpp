#pragma once

namespace tp::engine {

// Where a web view sits on the screen, in screen pixels from the top left.
struct WebViewFrame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WebViewFrame&) const = default;
};

}  // namespace tp::engine
