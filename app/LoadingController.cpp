/*
 * Shows the indicator object and sets its message, skipping whichever reference is not set.
 */
#include "app/LoadingController.hpp"

#include "engine/scene/GameObject.hpp"

namespace Velmora {

void LoadingController::SetData_Default(const std::string& loadingMsg) {
  if (DefaultObj) DefaultObj->setActive(true);
  if (loadingMsg_Default) loadingMsg_Default->text = loadingMsg;
}

}  // namespace Velmora
