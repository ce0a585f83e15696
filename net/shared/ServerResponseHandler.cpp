#include "net/shared/ServerResponseHandler.hpp"

#include <memory>

namespace Corvane {

namespace {

std::unique_ptr<ResponseHandler>& table() {
  static std::unique_ptr<ResponseHandler> t;
  return t;
}

}  // namespace

ResponseHandler& ServerResponseHandler::instance() {
  if (!table()) table() = std::make_unique<ResponseHandler>(ResponseHandler::Texts{" ALL Listners Removed", false});
  return *table();
}

void ServerResponseHandler::reset() { table().reset(); }

}  // namespace Corvane
