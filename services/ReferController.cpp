/*
 * Shows the player's referral code and lets them copy it or share it with an invitation. SetData
 * runs on each showing and prepares both the label and the share text, which the two share buttons
 * then send through the common Share method.
 */
#include "services/ReferController.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/services/Clipboard.hpp"
#include "engine/services/Services.hpp"
#include "engine/services/ShareSheet.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "session/LocalPlayer.hpp"
#include "wallet/WalletText.hpp"

#include <spdlog/spdlog.h>

namespace Velmora {

void ReferController::Build() {
  BalanceText = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 70.0f}, {0.0f, 800.0f}, 36);
  LobbyWidgets::AddLabel(*Content, "CodeTitle", "Your Referral Code", {900.0f, 60.0f}, {0.0f, 560.0f});
  CodeText = &LobbyWidgets::AddLabel(*Content, "CodeText", "", {600.0f, 100.0f}, {-120.0f, 460.0f}, 52);
  LobbyWidgets::AddButton(*Content, "CopyBtn", "Copy", {220.0f, 100.0f}, {340.0f, 460.0f}).onClick.add([this] {
    CopyCode();
  });
  LobbyWidgets::AddButton(*Content, "WhatsappBtn", "Share on WhatsApp", {700.0f, 110.0f}, {0.0f, 280.0f})
      .onClick.add([this] { ShareWhatsapp(); });
  LobbyWidgets::AddButton(*Content, "ShareBtn", "More Options", {700.0f, 110.0f}, {0.0f, 140.0f}).onClick.add([this] {
    ShareOptions();
  });
}

void ReferController::SetData() {
  BalanceText->text = WalletText::ProfileBalance();
  CodeText->text = LocalPlayer::referralCode();
  // Composed here once per showing, so a share before the first SetData would send an empty text.
  // For code AB12 it ends in "Referral Code: AB12".
  shareText = std::string(kShareIntro) + LocalPlayer::referralCode();
}

void ReferController::Share(const std::string& targetPackage) {
  GeneralFX::instance()->PlayButtonSound();
  // A share sheet that does not open is only logged; the player gets no dialog.
  if (!services_.shareSheet().share(shareText, targetPackage)) spdlog::warn("Could not open the share sheet");
}

void ReferController::ShareWhatsapp() { Share(kWhatsappPackage); }

void ReferController::ShareOptions() { Share(""); }

void ReferController::CopyCode() {
  GeneralFX::instance()->PlayButtonSound();
  // Copies the bare code without the invitation, ready to paste into a sign-up field.
  services_.clipboard().setText(LocalPlayer::referralCode());
  GeneralFX::instance()->ShowToast("Code Copied", 1.0);
}

}  // namespace Velmora
