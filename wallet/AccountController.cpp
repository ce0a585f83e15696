/*
 * Builds the bank details form, fills it from LocalVariable at each showing, and sends it with a
 * picture to the back end. A picked file goes through CheckPhoto before its path is kept in
 * `photo`, and a save goes through Validate before the coroutine starts. The coroutine uploads,
 * fetches the user details again and only then asks the navigation for the withdrawal. Any refusal
 * on the way is shown as a dialog and leaves the panel open. Build() must have run before the
 * panel is shown or a picture picked, as the fields are then used without a null check.
 */
#include "wallet/AccountController.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/services/ImagePicker.hpp"
#include "engine/services/Services.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/WalletNavigation.hpp"
#include "wallet/WalletText.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace Velmora {
namespace {

using tp::engine::InputField;

// The first bytes of the pictures the back end takes.
bool isPngOrJpeg(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::array<unsigned char, 8> head{};
  file.read(reinterpret_cast<char*>(head.data()), head.size());
  // A file shorter than eight bytes makes the read fail but still delivers what it had, so the
  // count decides and not the stream's state. A file that can't be opened gives 0 and is refused.
  const std::streamsize got = file.gcount();
  static constexpr std::array<unsigned char, 8> kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (got >= 8 && head == kPng) return true;
  // Three bytes are enough for a JPEG, as the fourth differs between its variants.
  return got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// A missing field reads as empty text, so callers need no null check of their own.
std::string typed(const tp::engine::Ref<InputField>& field) { return field ? field->text() : std::string(); }

}  // namespace

void AccountController::Build() {
  BalanceText = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 80.0f}, {0.0f, 760.0f}, 40);
  const auto field = [this](const char* name, const char* hint, float y) {
    return &LobbyWidgets::AddInputField(*Content, name, hint, {900.0f, 110.0f}, {0.0f, y});
  };
  AccountHolder = field("AccountHolder", "Account Holder Name", 620.0f);
  AccountNumber = field("AccountNumber", "Account Number", 490.0f);
  AccountNumber->contentType = InputField::ContentType::IntegerNumber;
  IFSC = field("IFSC", "IFSC Code", 360.0f);
  BankName = field("BankName", "Bank Name", 230.0f);
  BranchName = field("BranchName", "Branch Name", 100.0f);
  UpiId = field("UpiId", "UPI ID", -30.0f);
  photoInfo = &LobbyWidgets::AddInputField(*Content, "PhotoInfo", "Passbook or Cancel Cheque photo", {620.0f, 110.0f},
                                           {-140.0f, -160.0f});
  // Only the code writes this field, so the shown name can't be typed over and drift from `photo`.
  photoInfo->interactable = false;
  LobbyWidgets::AddButton(*Content, "GalleryBtn", "Choose", {260.0f, 110.0f}, {320.0f, -160.0f}).onClick.add([this] {
    OnLoadGallery();
  });
  LobbyWidgets::AddButton(*Content, "SaveBtn", "Save", {500.0f, 120.0f}, {0.0f, -330.0f}).onClick.add([this] {
    OnClickSave();
  });
}

// Overwrites whatever was typed and not saved. The shown name and `photo` are cleared together,
// because Validate looks at the path alone.
void AccountController::OnDisplayed() {
  if (BalanceText) BalanceText->text = WalletText::ProfileBalance();
  AccountHolder->setText(LocalVariable::accountHolder);
  AccountNumber->setText(LocalVariable::accountNumber);
  IFSC->setText(LocalVariable::ifscCode);
  BankName->setText(LocalVariable::bankName);
  BranchName->setText(LocalVariable::branchName);
  UpiId->setText(LocalVariable::upiId);
  photoInfo->setText("");
  photo.clear();
}

std::string AccountController::CheckPhoto(const std::string& path) {
  // The error_code overloads report a failure instead of throwing, so a missing or unreadable path
  // ends as a message to the player.
  std::error_code error;
  // Content is checked before size, so a text file of 6 MB gets the cannot-load message and not
  // the one about size.
  if (!std::filesystem::is_regular_file(path, error) || !isPngOrJpeg(path)) return kCannotLoadImage;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return kCannotLoadImage;
  return size <= kMaxPhotoBytes ? std::string() : std::string(kFileTooLarge);
}

void AccountController::OnLoadGallery() {
  GeneralFX::instance()->PlayButtonSound();
  // The gallery may answer much later, so the callback holds a Ref and tests it before use. An
  // answer without a path changes nothing.
  tp::engine::Ref<AccountController> self(this);
  services_.imagePicker().pickImage("image/*", [self](std::optional<std::string> path) {
    if (self && path) self->OnImagePicked(*path);
  });
}

void AccountController::OnImagePicked(const std::string& path) {
  // Returns before `photo` is touched, which is what keeps the previous choice after a refusal.
  if (const std::string refusal = CheckPhoto(path); !refusal.empty()) {
    GeneralFX::instance()->ShowDialog(refusal);
    return;
  }
  photo = path;
  photoInfo->setText(std::filesystem::path(path).filename().string());
}

std::string AccountController::Validate() const {
  const std::pair<const tp::engine::Ref<InputField>*, const char*> checks[] = {
      {&AccountHolder, "Account Holder cannot be empty."},
      {&AccountNumber, "Account Number cannot be empty."},
      {&IFSC, "IFSC Code cannot be empty."},
      {&BankName, "Bank Name cannot be empty."},
      {&BranchName, "Branch Name cannot be empty."},
      {&UpiId, "UPI ID cannot be empty."}};
  // Stops at the first blank field: with both the holder and the IFSC code blank, only the holder
  // is named. The picture is looked at once all six are filled.
  for (const auto& [field, message] : checks) {
    if (WalletText::IsBlank(typed(*field))) return message;
  }
  return photo.empty() ? std::string(kPhotoRequired) : std::string();
}

void AccountController::OnClickSave() {
  if (const std::string refusal = Validate(); !refusal.empty()) {
    GeneralFX::instance()->ShowDialog(refusal);
    return;
  }
  // The texts are passed by value and live in the coroutine, so typing during the upload can't
  // change what is sent.
  StartCoroutine(_SaveAccount(typed(AccountHolder), typed(AccountNumber), typed(IFSC), typed(BankName),
                              typed(BranchName), typed(UpiId)));
}

tp::engine::Routine AccountController::_SaveAccount(std::string accountHolder, std::string accountNumber,
                                                    std::string ifsc, std::string bankName, std::string branchName,
                                                    std::string upiId) {
  BackendResult result;
  // Copied for the same reason: another pick, or a new showing of the panel, may change `photo`
  // while the call runs.
  const std::string picture = photo;
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine save = CallBackend(
      "Save Account",
      [&](APIManager& api, const std::string& id) {
        api.UpdateAccount(accountHolder, accountNumber, ifsc, bankName, branchName, upiId, picture, id);
      },
      result);
  // The lambda refers to this coroutine's locals, which stay alive because the coroutine is
  // suspended here until the call is done.
  co_await save;
  if (!result.ok) {
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  // The stored details must be renewed before LoadWithdraw, which chooses between the withdrawal
  // and this panel by them.
  BackendResult refresh;
  tp::engine::Routine refreshCall = CallBackend(
      "Get User Details", [](APIManager& api, const std::string& id) { api.GetUserDetails(id); }, refresh);
  co_await refreshCall;
  navigation_.LoadWithdraw();
}

}  // namespace Velmora
