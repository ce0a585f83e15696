/*
 * Builds a tappable box from two stacked children, one per look, and switches between them by
 * activating one and deactivating the other. A tap runs the stored action but leaves the look
 * alone, so the owner of a row of boxes has to call SetSelected on them.
 */
#include "wallet/SelectableBox.hpp"

#include "app/GeneralFX.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "lobby/LobbyWidgets.hpp"

namespace Velmora {

SelectableBox& SelectableBox::Make(tp::engine::GameObject& parent, const std::string& name, tp::engine::Vec2 size,
                                   tp::engine::Vec2 at) {
  tp::engine::GameObject& box = parent.addChild(name);
  box.transform().sizeDelta = size;
  box.transform().anchoredPosition = at;
  box.addComponent<tp::engine::Image>("panel");
  auto& controller = box.addComponent<SelectableBox>();
  // The handler refers to the controller on this same object, so the two belong together.
  box.addComponent<tp::engine::Button>().onClick.add([&controller] { controller.OnSelect(); });
  tp::engine::GameObject& normal = box.addChild("Default");
  normal.transform().stretchToParent();
  controller.DefaultObj = &normal;
  controller.DefaultTitle = &LobbyWidgets::AddLabel(normal, "Title", "", size, {0.0f, 0.0f});
  tp::engine::GameObject& selected = box.addChild("Selected");
  selected.transform().stretchToParent();
  LobbyWidgets::AddImage(selected, "Highlight", "button", size, {0.0f, 0.0f});
  controller.SelectedObj = &selected;
  controller.SelectedTitle = &LobbyWidgets::AddLabel(selected, "Title", "", size, {0.0f, 0.0f});
  selected.setActive(false);
  return controller;
}

// Both titles get the name, since either look may be the one showing.
void SelectableBox::SetData(const std::string& name, std::function<void()> action) {
  DefaultTitle->text = name;
  SelectedTitle->text = name;
  selectAction = std::move(action);
}

void SelectableBox::OnSelect() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  // A box that has not been given an action just plays the sound.
  if (selectAction) selectAction();
}

void SelectableBox::SetSelected(bool mode) {
  SelectedObj->setActive(mode);
  DefaultObj->setActive(!mode);
}

}  // namespace Velmora
