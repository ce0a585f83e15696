#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/core/Routine.hpp"
#include "engine/scene/Ref.hpp"

#include <string>

namespace tp::engine {
class Services;
}

namespace Velmora {

// The settings panel: the music, sound and vibration switches (stored in the profile, read by
// the sound service at its next sound), the product's web pages, and logout. Logout ends the
// session on the back end first, so the token cannot be used again, then clears it locally.
// Thread safety: main thread only.
class ServicesNavigation;

class SettingsController final : public LobbyPanel {
 public:
  static constexpr const char* kPageNotOpened = "Could not open the page.\nPlease try again later.";

  SettingsController(ServicesNavigation& navigation, tp::engine::Services& services, std::string siteAddress)
      : navigation_(navigation), services_(services), siteAddress_(std::move(siteAddress)) {}

  tp::engine::Ref<tp::engine::GameObject> MusicToggle_On;
  tp::engine::Ref<tp::engine::GameObject> MusicToggle_Off;
  tp::engine::Ref<tp::engine::GameObject> SoundToggle_On;
  tp::engine::Ref<tp::engine::GameObject> SoundToggle_Off;
  tp::engine::Ref<tp::engine::GameObject> VibrationToggle_On;
  tp::engine::Ref<tp::engine::GameObject> VibrationToggle_Off;

  void OnToggleMusic();
  void OnToggleSound();
  void OnToggleVibration();
  void UpdateSettings();
  void OnClickSupport();
  // Button sound, then the player's support queries (the only way to them).
  void OnClickQueries();
  void OnClickPrivacyPolicy();
  void OnClickTC();
  void OnClickAboutUs();
  void OnClickLogout();

  void Build();

 protected:
  void OnDisplayed() override { UpdateSettings(); }

 private:
  void OpenSitePage(const std::string& page);

  ServicesNavigation& navigation_;
  tp::engine::Routine _Logout();

  tp::engine::Services& services_;
  std::string siteAddress_;
  bool loggingOut_ = false;
};

}  // namespace Velmora
