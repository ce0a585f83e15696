/*
 * Lays out one selectable avatar picture and runs an action when it is tapped. Make computes the
 * cell from the index and the total, then adds controller, image and button to one object. SetData
 * must follow, since it supplies the sprite and the action that the button reaches through
 * OnClickAvatar.
 */
#include "services/AvatarController.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"

#include <algorithm>

namespace Velmora {

AvatarController& AvatarController::Make(tp::engine::GameObject& parent, int index, int count) {
  // At most two rows across the form's width, each row centred; smaller pictures when many.
  constexpr float kRowWidth = 1000.0f;
  constexpr float kLargestCell = 168.0f;
  // With 8 offered this gives 6 columns and 2 rows of 166.7 cells; avatar 8 is position 7, row 1,
  // column 1 of 2, so it lands at x 83.3, y -83.3. With 20 there are 10 columns of 100.
  const int columns = std::max(6, (count + 1) / 2);
  const int rows = (count + columns - 1) / columns;
  const float cell = std::min(kLargestCell, kRowWidth / static_cast<float>(columns));
  const int position = index - 1;
  const int row = position / columns;
  const int inRow = std::min(columns, count - row * columns);
  const int column = position % columns;

  tp::engine::GameObject& choice = parent.addChild("Avatar" + std::to_string(index));
  choice.transform().sizeDelta = {cell * 0.9f, cell * 0.9f};
  choice.transform().anchoredPosition = {cell * (static_cast<float>(column) - static_cast<float>(inRow - 1) / 2.0f),
                                         cell * (static_cast<float>(rows - 1) / 2.0f - static_cast<float>(row))};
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
