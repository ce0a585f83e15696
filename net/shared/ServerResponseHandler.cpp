/*
 * Supplies the texts for the client-wide listener table, with unknown types left unlogged.
 */
#include "net/shared/ServerResponseHandler.hpp"

namespace Corvane {

ResponseHandler::Texts ServerResponseHandler::texts() { return {" ALL Listners Removed", false}; }

}  // namespace Corvane
