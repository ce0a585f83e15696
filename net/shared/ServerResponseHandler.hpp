#pragma once
// The client-wide listener table for kind 2 (Json) messages.
// Thread safety: main thread only.

#include "net/shared/detail/ProcessResponseHandler.hpp"

namespace Corvane {

class ServerResponseHandler : public detail::ProcessResponseHandler<ServerResponseHandler> {
 public:
  [[nodiscard]] static ResponseHandler::Texts texts();
};

}  // namespace Corvane
