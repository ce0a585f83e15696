#pragma once
// The layer-internal listener table for kind 4 (corvane) messages, shared by the client
// and server parts of one process. It logs the types nobody listens to.
// Thread safety: main thread only.

#include "net/shared/detail/ProcessResponseHandler.hpp"

namespace Corvane {

class CorvaneResponseHandler : public detail::ProcessResponseHandler<CorvaneResponseHandler> {
 public:
  [[nodiscard]] static ResponseHandler::Texts texts();
};

}  // namespace Corvane
