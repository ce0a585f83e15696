#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace tp::engine {
class Services;
}

namespace Velmora {

// The referral panel: the player's own referral code, copied to the clipboard or shared with
// an invitation through the device's share sheet.
// Thread safety: main thread only.
class ReferController final : public LobbyPanel {
 public:
  static constexpr const char* kShareIntro =
      "Sign up to Marigo and use my referral code to get exciting bonus.\nReferral Code: ";
  static constexpr const char* kWhatsappPackage = "com.whatsapp";

  explicit ReferController(tp::engine::Services& services) : services_(services) {}

  tp::engine::Ref<tp::engine::Text> BalanceText;
  tp::engine::Ref<tp::engine::Text> CodeText;
  std::string shareText;  // "" until the panel opens

  void SetData();
  void ShareWhatsapp();
  void ShareOptions();
  void CopyCode();

  void Build();

 protected:
  void OnDisplayed() override { SetData(); }

 private:
  void Share(const std::string& targetPackage);

  tp::engine::Services& services_;
};

}  // namespace Velmora
