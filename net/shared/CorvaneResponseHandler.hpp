#pragma once
// The layer-internal listener table for kind 4 (corvane) messages, shared by the client
// and server parts of one process.
// Thread safety: main thread only.

#include "net/shared/ResponseHandler.hpp"

namespace Corvane {

class CorvaneResponseHandler {
 public:
  [[nodiscard]] static ResponseHandler& instance();
  static void reset();
};

}  // namespace Corvane
