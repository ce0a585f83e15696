/*
 * Ties the activation of a panel's object to its showing and hiding hooks. Display() and Hide()
 * switch the object; the enable callbacks then set isActive_ before the hook, so OnDisplayed()
 * already sees isActive() as true.
 */
#include "lobby/LobbyPanel.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"

namespace Velmora {

void LobbyPanel::Display() { gameObject().setActive(true); }

void LobbyPanel::Hide() {
  StopAllCoroutines();
  gameObject().setActive(false);
}

void LobbyPanel::SetTitle(const std::string& title) {
  if (Title) Title->text = title;
}

void LobbyPanel::OnClickBackButton() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  if (backAction) backAction();
  else Hide();
}

void LobbyPanel::OnEnable() {
  isActive_ = true;
  OnDisplayed();
}

void LobbyPanel::OnDisable() {
  isActive_ = false;
  OnHidden();
}

}  // namespace Velmora
