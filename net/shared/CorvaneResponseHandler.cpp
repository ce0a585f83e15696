/*
 * Supplies the fixed texts and flag for this listener table.
 */
#include "net/shared/CorvaneResponseHandler.hpp"

namespace Corvane {

ResponseHandler::Texts CorvaneResponseHandler::texts() { return {"ALL Listners Removed", true}; }

}  // namespace Corvane
