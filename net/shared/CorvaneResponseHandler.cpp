#include "net/shared/CorvaneResponseHandler.hpp"

#include <memory>

namespace Corvane {

namespace {

std::unique_ptr<ResponseHandler>& table() {
  static std::unique_ptr<ResponseHandler> t;
  return t;
}

}  // namespace

ResponseHandler& CorvaneResponseHandler::instance() {
  if (!table()) table() = std::make_unique<ResponseHandler>(ResponseHandler::Texts{"ALL Listners Removed", true});
  return *table();
}

void CorvaneResponseHandler::reset() { table().reset(); }

}  // namespace Corvane
