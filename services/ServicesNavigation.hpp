#pragma once

namespace Velmora {

// The panel switches and lobby hooks the player service panels ask of the screen that owns
// them (the lobby's MainSceneUiHandler). Each switch hides what is up and shows the named panel.
// Thread safety: main thread only.
class ServicesNavigation {
 public:
  virtual ~ServicesNavigation() = default;

  virtual void LoadInboxList() = 0;
  virtual void LoadInboxView() = 0;
  virtual void LoadSupportList() = 0;
  virtual void LoadSupportCreate() = 0;
  virtual void LoadProfile() = 0;
  virtual void LoadEditProfile() = 0;
  virtual void LoadOffersTermsConditions() = 0;
  // Opens the lobby again from the start (after sign-up, so its user-details fetch finds it done).
  virtual void ReloadLobby() = 0;
  // The bottom bar's badge shows LocalVariable::unreadMessageCount again.
  virtual void UpdateInboxBadge() = 0;
  // The top bar takes the profile (avatar, name, id, balance) again; hidden, it stays hidden.
  virtual void RefreshTopBar() = 0;
};

}  // namespace Velmora
