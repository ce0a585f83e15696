#pragma once
// The one process-wide listener table of `Owner` (ServerResponseHandler,
// CorvaneResponseHandler): made on first use with `Owner::texts()`, dropped by reset.
// Thread safety: main thread only.

#include "net/shared/ResponseHandler.hpp"

#include <memory>

namespace Corvane::detail {

template <class Owner>
class ProcessResponseHandler {
 public:
  [[nodiscard]] static ResponseHandler& instance() {
    if (!table()) table() = std::make_unique<ResponseHandler>(Owner::texts());
    return *table();
  }
  // Tests: the next instance() starts with no listeners.
  static void reset() { table().reset(); }

 private:
  static std::unique_ptr<ResponseHandler>& table() {
    static std::unique_ptr<ResponseHandler> made;
    return made;
  }
};

}  // namespace Corvane::detail
