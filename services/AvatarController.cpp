#include "services/AvatarController.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"

namespace Velmora {

AvatarController& AvatarController::Make(tp::engine::GameObject& parent, int index) {
  tp::engine::GameObject& choice = parent.addChild("Avatar" + std::to_string(index));
  choice.transform().sizeDelta = {150.0f, 150.0f};
  choice.transform().anchoredPosition = {-420.0f + 168.0f * static_cast<float>((index - 1) % 6),
                                         -168.0f * static_cast<float>((index - 1) / 6)};
  auto& controller = choice.addComponent<AvatarController>();
  controller.Avatar = &choice.addComponent<tp::engine::Image>();
  choice.addComponent<tp::engine::Button>().onClick.add([&controller] { controller.OnClickAvatar(); });
  return controller;
}

void AvatarController::SetData(const std::string& sprite, std::function<void()> action) {
  Avatar->sprite = sprite;
  clickAction = std::move(action);
}

void AvatarController::OnClickAvatar() {
  GeneralFX::instance()->PlayButtonSound();
  if (clickAction) clickAction();
}

}  // namespace Velmora
