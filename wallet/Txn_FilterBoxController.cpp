/*
 * Builds a filter button with a normal and a selected child and shows one of them at a time.
 * Tapping plays the sound and runs the action passed to SetData; changing the look is left to that
 * action or the button's owner, through SetFilterActive.
 */
#include "wallet/Txn_FilterBoxController.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "lobby/LobbyWidgets.hpp"

namespace Velmora {

Txn_FilterBoxController& Txn_FilterBoxController::Make(tp::engine::GameObject& parent, const std::string& name,
                                                       int index) {
  tp::engine::GameObject& box = parent.addChild(name);
  box.transform().sizeDelta = {300.0f, 90.0f};
  // Indexes 0, 1 and 2 land at x = -330, 0 and 330: buttons 300 wide with gaps of 30, centred for
  // a row of three.
  box.transform().anchoredPosition = {-330.0f + 330.0f * static_cast<float>(index), 0.0f};
  box.addComponent<tp::engine::Image>("filter_bg");
  auto& controller = box.addComponent<Txn_FilterBoxController>();
  box.addComponent<tp::engine::Button>().onClick.add([&controller] { controller.OnSelectFilter(); });
  tp::engine::GameObject& normal = box.addChild("Default");
  normal.transform().stretchToParent();
  controller.DefaultObj = &normal;
  controller.DefaultTitle = &LobbyWidgets::AddLabel(normal, "Title", "", {300.0f, 90.0f}, {0.0f, 0.0f});
  tp::engine::GameObject& selected = box.addChild("Selected");
  selected.transform().stretchToParent();
  LobbyWidgets::AddImage(selected, "Highlight", "filter_selected", {300.0f, 90.0f}, {0.0f, 0.0f});
  controller.SelectedObj = &selected;
  controller.SelectedTitle = &LobbyWidgets::AddLabel(selected, "Title", "", {300.0f, 90.0f}, {0.0f, 0.0f});
  // A new button starts in the normal look, so isSelected() is false until SetFilterActive(true).
  selected.setActive(false);
  return controller;
}

// The name goes to both titles so that it stays the same when the look changes.
void Txn_FilterBoxController::SetData(const std::string& name, std::function<void()> action) {
  DefaultTitle->text = name;
  SelectedTitle->text = name;
  selectAction = std::move(action);
}

void Txn_FilterBoxController::OnSelectFilter() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  // An empty std::function would throw when called, so a button without an action stops at the
  // sound.
  if (selectAction) selectAction();
}

void Txn_FilterBoxController::SetFilterActive(bool mode) {
  // The two children always get opposite states, so the looks never overlap.
  SelectedObj->setActive(mode);
  DefaultObj->setActive(!mode);
}

}  // namespace Velmora
