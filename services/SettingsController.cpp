/*
 * Wires the settings panel's widgets to what they do. A tap on a switch flips the matching
 * LocalPlayer flag, and UpdateSettings() then redraws all three switches from LocalPlayer, so the
 * looks hold no state of their own. The page buttons join a page name to the site address, the
 * queries button goes through the navigation interface, and logout runs as a coroutine guarded by
 * loggingOut_. Build() has to run before the panel is first displayed, because UpdateSettings()
 * dereferences the looks it creates.
 */
#include "services/SettingsController.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "app/GeneralManager.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/services/Services.hpp"
#include "engine/services/UrlOpener.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "services/ServicesNavigation.hpp"
#include "session/LocalPlayer.hpp"

#include <spdlog/spdlog.h>

namespace Velmora {
namespace {

// The two looks of one switch, both children of its button. addSwitch() always fills both
// pointers, and Build() copies them into the panel's Ref members.
struct SwitchLooks {
  tp::engine::GameObject* on;
  tp::engine::GameObject* off;
};

// A switch row: its caption and a button with an "On" and an "Off" look.
SwitchLooks addSwitch(tp::engine::GameObject& content, const std::string& name, const std::string& caption, float y,
                      std::function<void()> toggle) {
  LobbyWidgets::AddLabel(content, name + "Label", caption, {500.0f, 90.0f}, {-200.0f, y}, 36,
                         tp::engine::Text::Align::Left);
  // The button gets an empty caption because the two labels below stand in for it.
  tp::engine::Button& button = LobbyWidgets::AddButton(content, name, "", {200.0f, 90.0f}, {350.0f, y}, "button_green");
  button.onClick.add(std::move(toggle));
  tp::engine::GameObject& object = button.gameObject();
  // Both labels share the same size and position, so they overlap until showLook() hides one.
  // Build() leaves that to the first UpdateSettings().
  tp::engine::GameObject& on = LobbyWidgets::AddLabel(object, "On", "ON", {200.0f, 90.0f}, {0.0f, 0.0f}).gameObject();
  tp::engine::GameObject& off =
      LobbyWidgets::AddLabel(object, "Off", "OFF", {200.0f, 90.0f}, {0.0f, 0.0f}).gameObject();
  return {&on, &off};
}

// Exactly one of the two looks is active afterwards. Neither pointer is checked, so both must be
// set.
void showLook(tp::engine::GameObject* on, tp::engine::GameObject* off, bool enabled) {
  on->setActive(enabled);
  off->setActive(!enabled);
}

}  // namespace

void SettingsController::Build() {
  const SwitchLooks music = addSwitch(*Content, "MusicToggle", "Music", 600.0f, [this] { OnToggleMusic(); });
  MusicToggle_On = music.on;
  MusicToggle_Off = music.off;
  const SwitchLooks sound = addSwitch(*Content, "SoundToggle", "Sound", 480.0f, [this] { OnToggleSound(); });
  SoundToggle_On = sound.on;
  SoundToggle_Off = sound.off;
  const SwitchLooks vibration =
      addSwitch(*Content, "VibrationToggle", "Vibration", 360.0f, [this] { OnToggleVibration(); });
  VibrationToggle_On = vibration.on;
  VibrationToggle_Off = vibration.off;
  // Adds one full-width button in the centre column. Rows step down by 120 from 180 to -300, and
  // Logout sits 160 lower at -460, which sets it apart from the rest.
  const auto button = [this](const char* name, const char* caption, float y, std::function<void()> action) {
    LobbyWidgets::AddButton(*Content, name, caption, {800.0f, 100.0f}, {0.0f, y}).onClick.add(std::move(action));
  };
  button("SupportBtn", "Support", 180.0f, [this] { OnClickSupport(); });
  button("QueriesBtn", "My Queries", 60.0f, [this] { OnClickQueries(); });
  button("PrivacyPolicyBtn", "Privacy Policy", -60.0f, [this] { OnClickPrivacyPolicy(); });
  button("TCBtn", "Terms & Conditions", -180.0f, [this] { OnClickTC(); });
  button("AboutUsBtn", "About Us", -300.0f, [this] { OnClickAboutUs(); });
  button("LogoutBtn", "Logout", -460.0f, [this] { OnClickLogout(); });
}

void SettingsController::UpdateSettings() {
  showLook(MusicToggle_On.get(), MusicToggle_Off.get(), LocalPlayer::isMusicEnabled());
  showLook(SoundToggle_On.get(), SoundToggle_Off.get(), LocalPlayer::isSoundEnabled());
  showLook(VibrationToggle_On.get(), VibrationToggle_Off.get(), LocalPlayer::isVibrateEnabled());
}

void SettingsController::OnToggleMusic() {
  // The new value comes from the stored flag and not from which look is visible, so a flag changed
  // elsewhere is still flipped correctly.
  LocalPlayer::setIsMusicEnabled(!LocalPlayer::isMusicEnabled());
  UpdateSettings();
}

void SettingsController::OnToggleSound() {
  LocalPlayer::setIsSoundEnabled(!LocalPlayer::isSoundEnabled());
  UpdateSettings();
}

void SettingsController::OnToggleVibration() {
  LocalPlayer::setIsVibrateEnabled(!LocalPlayer::isVibrateEnabled());
  UpdateSettings();
}

// Joins the two parts without a separator, so siteAddress_ must end with "/".
// "privacy-policy.html" then names a page of its own, while "#About-us" is a fragment that lands
// on a section of the site's start page.
void SettingsController::OpenSitePage(const std::string& page) {
  if (services_.urlOpener().openUrl(siteAddress_ + page)) return;
  spdlog::warn("Could not open the page {}", page);
  GeneralFX::instance()->ShowDialog(kPageNotOpened);  // rather than a button that seems to do nothing
}

void SettingsController::OnClickQueries() {
  GeneralFX::instance()->PlayButtonSound();
  navigation_.LoadSupportList();
}

void SettingsController::OnClickSupport() { OpenSitePage("#contact-us"); }
void SettingsController::OnClickPrivacyPolicy() { OpenSitePage("privacy-policy.html"); }
void SettingsController::OnClickTC() { OpenSitePage("term-condition.html"); }
void SettingsController::OnClickAboutUs() { OpenSitePage("#About-us"); }

void SettingsController::OnClickLogout() {
  // The flag stays up while _Logout() waits for the back end, so further taps in that time start
  // no second logout.
  if (loggingOut_) return;
  StartCoroutine(_Logout());
}

tp::engine::Routine SettingsController::_Logout() {
  loggingOut_ = true;
  // Lowers the flag from a destructor, so it drops on every way out of the coroutine: a normal
  // end, an exception, or the frame being destroyed while it is suspended. Without it, one
  // broken-off logout would block the button for good.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{loggingOut_};
  BackendResult result;
  const BackendLoading loading{.text = "Logging out"};
  // The routine is held in a named local for the reason given in
  // SupportCreateController::_SaveQuery(). result lives in the coroutine frame, so it is still
  // there to be read after the wait.
  tp::engine::Routine call = CallBackend(
      "Logout", [](APIManager& api, const std::string& id) { api.Logout(id); }, result, loading);
  co_await call;
  // Whatever the back end said, the device forgets the session: a player who asks to leave
  // is never kept signed in by a network failure.
  if (!result.ok) spdlog::warn("The back end did not confirm the logout: {}", result.error);
  if (GeneralManager* manager = GeneralManager::instance()) manager->Logout();
}

}  // namespace Velmora
