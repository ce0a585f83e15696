#pragma once
// The client-wide listener table for kind 2 (Json) messages.
// Thread safety: main thread only.

#include "net/shared/ResponseHandler.hpp"

namespace Corvane {

class ServerResponseHandler {
 public:
  [[nodiscard]] static ResponseHandler& instance();
  static void reset();
};

}  // namespace Corvane
