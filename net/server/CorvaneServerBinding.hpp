#pragma once
// Installs this library as the server side of the driver component: a CorvaneManager set
// to server mode then starts, closes and sends through the socket server.
// Thread safety: main thread only.

#include "net/server/ServerOptions.hpp"

namespace Corvane {

class CorvaneServerBinding {
 public:
  // `options.loop` must be the loop the manager's world runs.
  static void install(ServerOptions options);
  // For a program that runs its socket server itself: a server-mode manager then neither
  // starts nor closes it, and only sends through it (its networking tick).
  static void attach();
  static void reset();
};

}  // namespace Corvane
