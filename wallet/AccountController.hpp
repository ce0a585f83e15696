#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/core/Routine.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tp::engine {
class Services;
}

namespace Velmora {

class WalletNavigation;

// The bank details panel: the six payout details and a picture of a passbook or cancelled
// cheque from the device gallery, saved together as one multipart upload. The picture is
// checked on the device first: a file that is not a PNG or JPEG picture, or is larger than
// 5 MB, is refused with a message and the previous choice stays. Every showing starts with
// no picture chosen, so every save uploads one.
// Thread safety: main thread only.
class AccountController final : public LobbyPanel {
 public:
  static constexpr std::uintmax_t kMaxPhotoBytes = 5 * 1024 * 1024;
  static constexpr const char* kCannotLoadImage = "Cannot Load Image. Please try again";
  static constexpr const char* kFileTooLarge = "File Size cannot be greater than 5 MB";
  static constexpr const char* kPhotoRequired = "Passbook or Cancel Cheque photo is required.";

  AccountController(WalletNavigation& navigation, tp::engine::Services& services)
      : navigation_(navigation), services_(services) {}

  tp::engine::Ref<tp::engine::Text> BalanceText;
  tp::engine::Ref<tp::engine::InputField> AccountHolder;
  tp::engine::Ref<tp::engine::InputField> AccountNumber;
  tp::engine::Ref<tp::engine::InputField> IFSC;
  tp::engine::Ref<tp::engine::InputField> BankName;
  tp::engine::Ref<tp::engine::InputField> BranchName;
  tp::engine::Ref<tp::engine::InputField> UpiId;
  tp::engine::Ref<tp::engine::InputField> photoInfo;  // the chosen file's name, read-only
  std::string photo;                                  // the chosen picture's path, "" when none

  void OnLoadGallery();
  void OnClickSave();
  // The chosen file, as the gallery gave it.
  void OnImagePicked(const std::string& path);

  // The refusal of a picture file ("" when it is a PNG or JPEG picture of at most 5 MB).
  [[nodiscard]] static std::string CheckPhoto(const std::string& path);
  // The refusal of the typed details and picture, in the order the player reads the form.
  [[nodiscard]] std::string Validate() const;

  void Build();

 protected:
  void OnDisplayed() override;

 private:
  tp::engine::Routine _SaveAccount(std::string accountHolder, std::string accountNumber, std::string ifsc,
                                   std::string bankName, std::string branchName, std::string upiId);

  WalletNavigation& navigation_;
  tp::engine::Services& services_;
};

}  // namespace Velmora
