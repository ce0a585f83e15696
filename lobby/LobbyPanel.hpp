#pragma once

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <functional>
#include <string>

namespace Velmora {

// One panel of a portrait screen (the lobby's home, room list, wallet, inbox, ..., or a box a
// table opens): a controller on the panel's own object, shown with Display() and taken down
// with Hide(). isActive() is true exactly while the panel's object is active in the tree.
// Hiding (or any deactivation, e.g. the owner hiding every panel) ends every routine the panel
// runs, so a fetch or hand-over in flight never finishes on a panel the player has left.
//
// Derive from it, override OnDisplayed() for the work of each showing (fetches, layout) and
// OnHidden() for what must go with it. Build the object with AddLobbyPanel (LobbyPanelFrame.hpp)
// to get the standard frame: its "Title" and "BackButton" are wired to Title and
// OnClickBackButton(). Back-end calls go through CallBackend (BackendCall.hpp).
// The panel knows nothing of the screen that owns it: the owner says what the back button
// does through backAction.
// Thread safety: main thread only.
class LobbyPanel : public tp::engine::Behaviour {
 public:
  // What the panel's back button does; unset: Hide(). The lobby sets its back-key rules here.
  std::function<void()> backAction;
  tp::engine::Ref<tp::engine::Text> Title;
  tp::engine::Ref<tp::engine::GameObject> Content;  // where the panel's widgets go

  [[nodiscard]] bool isActive() const { return isActive_; }
  // Activates the panel; OnDisplayed() runs as it becomes active.
  virtual void Display();
  // Stops the panel's routines and deactivates it; OnHidden() runs as it becomes inactive.
  virtual void Hide();
  void SetTitle(const std::string& title);
  // The on-screen back button: button sound, then backAction.
  void OnClickBackButton();
  // True while something on the panel must keep the device back key for itself (a payment
  // page): the owner's back key does nothing then.
  [[nodiscard]] virtual bool holdsBackKey() const { return false; }

 protected:
  virtual void OnDisplayed() {}
  virtual void OnHidden() {}

  void OnEnable() final;
  void OnDisable() final;

 private:
  bool isActive_ = false;
};

}  // namespace Velmora
