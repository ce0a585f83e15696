#pragma once
// The application's screen-change notification as the listener tables see it. The
// client's driver component relays the engine's screen change here; tables subscribe on
// their first screen listener and drop their screen listeners when it is raised.
// Thread safety: main thread only.

#include <cstddef>
#include <functional>

namespace Corvane {

class ScreenChangeNotice {
 public:
  static std::size_t subscribe(std::function<void()> onChange);
  static void unsubscribe(std::size_t id);
  // Calls every subscriber once, in subscription order.
  static void raise();
  static void reset();
};

}  // namespace Corvane
