/*
 * Builds and runs the sign-in screen. A sign-in goes from the number entry to a password request,
 * then to the verify panel and a second call, and ends in the main scene; a guest gets there after
 * a single call. Click handlers check the input and start a routine, which waits for CallBackend()
 * to fill a BackendResult and then updates the widgets. The routines share mobile, otp and
 * referralCode, so these must be set before the call that reads them starts.
 */
#include "lobby/LoginManager.hpp"

#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "app/GeneralManager.hpp"
#include "engine/core/Key.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/ui/Image.hpp"
#include "session/LocalPlayer.hpp"

#include <cmath>
#include <string_view>

namespace Velmora {
namespace {

using tp::engine::GameObject;
using tp::engine::InputField;
using namespace LobbyWidgets;

// Strips blanks from both ends: for "  91 " first is 2 and last is 3, so two characters are kept.
// Text made only of blanks gives an empty string, which the callers' length checks reject.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

GameObject& addPanel(GameObject& parent, const char* name, bool dim) {
  GameObject& panel = parent.addChild(name);
  panel.transform().stretchToParent();
  auto& background = panel.addComponent<tp::engine::Image>();
  background.color = dim ? tp::engine::Color{0.0f, 0.0f, 0.0f, 0.6f} : tp::engine::Color{0.09f, 0.11f, 0.16f, 1.0f};
  return panel;
}

void buildLoginPanel(GameObject& canvas, LoginManager& login) {
  GameObject& panel = addPanel(canvas, "LoginPanel", false);
  login.LoginPanel = &panel;
  AddLabel(panel, "Title", "Login with your mobile number", {900.0f, 100.0f}, {0.0f, 520.0f}, 48);
  login.countryCodeInput = &AddInputField(panel, "CountryCodeInput", "+", {160.0f, 110.0f}, {-370.0f, 320.0f},
                                          InputField::ContentType::IntegerNumber, 4);
  login.phoneInput = &AddInputField(panel, "PhoneInput", "Mobile Number", {620.0f, 110.0f}, {90.0f, 320.0f},
                                    InputField::ContentType::IntegerNumber, 15);
  AddButton(panel, "GetOtpBtn", "Get OTP", {780.0f, 130.0f}, {0.0f, 140.0f}).onClick.add([&login] {
    login.OnClickGetOtp();
  });

  auto& apply =
      AddButton(panel, "ApplyReferralBtn", "Have a referral code?", {780.0f, 100.0f}, {0.0f, -20.0f}, "button");
  apply.onClick.add([&login] { login.OnClickApplyReferral(); });
  login.applyReferralObj = &apply.gameObject();

  // This row takes the same place as the referral button above, so one of the two is hidden while
  // the other is shown; Start(), _ValidateReferral() and OnClickRemoveReferral() switch them as a
  // pair.
  GameObject& applied = panel.addChild("AppliedReferral");
  applied.transform().sizeDelta = {780.0f, 100.0f};
  applied.transform().anchoredPosition = {0.0f, -20.0f};
  login.referralSuccessMsg = &AddLabel(applied, "SuccessMsg", "", {600.0f, 100.0f}, {-90.0f, 0.0f}, 32);
  AddButton(applied, "RemoveBtn", "Remove", {170.0f, 90.0f}, {300.0f, 0.0f}).onClick.add([&login] {
    login.OnClickRemoveReferral();
  });
  login.appliedReferralObj = &applied;

  AddButton(panel, "GuestBtn", "Play as Guest", {780.0f, 130.0f}, {0.0f, -200.0f}).onClick.add([&login] {
    login.OnClickPlayAsGuest();
  });
}

void buildReferralPanel(GameObject& canvas, LoginManager& login) {
  GameObject& panel = addPanel(canvas, "ReferralPanel", true);
  login.referralObj = &panel;
  GameObject& box = panel.addChild("Box");
  box.transform().sizeDelta = {900.0f, 620.0f};
  box.addComponent<tp::engine::Image>("dialog_bg");
  AddLabel(box, "Title", "Enter Referral Code", {800.0f, 90.0f}, {0.0f, 220.0f}, 44);
  login.referralInput = &AddInputField(box, "ReferralInput", "Referral Code", {700.0f, 110.0f}, {0.0f, 80.0f});
  login.referralErrorMsg = &AddLabel(box, "ErrorMsg", "", {800.0f, 80.0f}, {0.0f, -40.0f}, 30);
  login.referralErrorMsg->color = {0.9f, 0.3f, 0.3f, 1.0f};
  AddButton(box, "ApplyBtn", "Apply", {300.0f, 110.0f}, {-170.0f, -200.0f}).onClick.add([&login] {
    login.OnClickApplyBtn();
  });
  AddButton(box, "CloseBtn", "Close", {300.0f, 110.0f}, {170.0f, -200.0f}).onClick.add([&login] {
    login.OnClickCloseReferral();
  });
  panel.setActive(false);
}

void buildVerifyPanel(GameObject& canvas, LoginManager& login) {
  GameObject& panel = addPanel(canvas, "VerifyPanel", false);
  login.VerifyPanel = &panel;
  AddButton(panel, "BackBtn", "<", {120.0f, 120.0f}, {-440.0f, 840.0f}, "button").onClick.add([&login] {
    login._OnClickBack();
  });
  AddLabel(panel, "Title", "Enter OTP", {900.0f, 100.0f}, {0.0f, 520.0f}, 48);
  login.mobileInfo = &AddLabel(panel, "MobileInfo", "", {900.0f, 80.0f}, {0.0f, 420.0f}, 34);
  auto& otp = AddInputField(panel, "OtpInput", "", {780.0f, 130.0f}, {0.0f, 280.0f});
  otp.textComponent->color.a = 0.0f;  // the digit boxes over it show what is typed
  otp.onValueChanged.add([&login](const std::string&) { login.OnChangeOTP(); });
  login.otpInput = &otp;
  GameObject& digits = panel.addChild("Digits");
  digits.transform().sizeDelta = {780.0f, 130.0f};
  digits.transform().anchoredPosition = {0.0f, 280.0f};
  for (int i = 0; i < LoginManager::kDigits; ++i) {
    // Box centres run from -325 to 325 in steps of 130; at 110 wide, neighbours are 20 apart. The
    // count comes from kDigits, but the start and step are laid out for six.
    auto& box = AddLabel(digits, "Digit" + std::to_string(i), "", {110.0f, 130.0f},
                         {-325.0f + 130.0f * static_cast<float>(i), 0.0f}, 56);
    login.numbersText[static_cast<std::size_t>(i)] = &box;
  }
  AddButton(panel, "VerifyBtn", "Verify", {780.0f, 130.0f}, {0.0f, 100.0f}).onClick.add([&login] {
    login.OnClickVerifyOTP();
  });
  auto& resend = AddButton(panel, "ResendBtn", "Resend OTP", {780.0f, 100.0f}, {0.0f, -60.0f}, "button");
  resend.onClick.add([&login] { login.OnClickResendOtp(); });
  login.resendButton = &resend;
  // The caption is found under the child name that AddButton() gives it, so renaming that child
  // there would break this line.
  login.resendText = resend.gameObject().find("Text")->getComponent<tp::engine::Text>();
  AddButton(panel, "ChangeMobileBtn", "Change Number", {780.0f, 100.0f}, {0.0f, -200.0f}, "button")
      .onClick.add([&login] { login.OnClickChangeMobile(); });
  panel.setActive(false);
}

}  // namespace

void LoginManager::Register(tp::engine::World& world) {
  world.screens().registerScreen(kSceneName, [](tp::engine::World& w) {
    GameObject& canvas = w.createObject("Canvas");
    canvas.setTag("canvas");
    canvas.transform().stretchToParent();
    auto& login = canvas.addComponent<LoginManager>();
    buildLoginPanel(canvas, login);
    buildVerifyPanel(canvas, login);
    buildReferralPanel(canvas, login);
  });
}

void LoginManager::Start() {
  if (GeneralManager* manager = GeneralManager::instance()) manager->ResetCorvane();
  if (tp::engine::KeyValueStore* store = LocalPlayer::store()) {
    store->DeleteAll();
    store->flush();
  }
  // Loading after the wipe and flush keeps values of the previous session from being read back
  // from the store.
  LocalPlayer::LoadData();
  countryCodeInput->setText("91");
  phoneInput->setText("");
  referralInput->setText("");
  referralErrorMsg->text.clear();
  applyReferralObj->setActive(true);
  appliedReferralObj->setActive(false);
  LoadLogin();
}

void LoginManager::Update() {
  if (world().keys().getKeyDown(tp::engine::Key::Escape)) OnClickBack();
}

void LoginManager::playButtonSound() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
}

void LoginManager::showFailure(const std::string& error) {
  if (GeneralFX* fx = GeneralFX::instance()) fx->ShowDialog(error);
}

// Only swaps the panels: the typed number, the applied referral code and a running countdown are
// kept, so the player can correct the number and go on.
void LoginManager::LoadLogin() {
  VerifyPanel->setActive(false);
  LoginPanel->setActive(true);
}

void LoginManager::LoadVerify() {
  otpInput->setText("");
  mobileInfo->text = "Sent to " + mobile;
  OnChangeOTP();
  LoginPanel->setActive(false);
  VerifyPanel->setActive(true);
  restartResendCountdown();
}

void LoginManager::restartResendCountdown() {
  // The old countdown is stopped first, so that two loops never write to the same button and
  // caption.
  StopCoroutine(resendCountdown_);
  resendCountdown_ = StartCoroutine(ResendCountdown());
}

void LoginManager::OnClickGetOtp() {
  playButtonSound();
  const std::string countryCode = trimmed(countryCodeInput->text());
  const std::string number = trimmed(phoneInput->text());
  if (countryCode.empty()) return showFailure("Invalid Country Code");
  // A number needs at least five characters after trimming. The country code is put in front with
  // no separator, so "91" and "12345" give "9112345".
  if (number.size() <= 4) return showFailure("Invalid Mobile Number");
  mobile = countryCode + number;
  StartCoroutine(_GenerateOTP(false));
}

tp::engine::Routine LoginManager::_GenerateOTP(bool resend) {
  BackendResult result;
  tp::engine::Routine call = CallBackend(
      "Generate OTP", [this](APIManager& api, const std::string& id) { api.GenerateOTP(mobile, id); }, result);
  co_await call;
  if (!result.ok) {
    showFailure(result.error);
    // A failed resend leaves lastOtpSentAt_ as it was. OnClickResendOtp() has disabled the button,
    // so the countdown is started again to enable it, at once if the 30 seconds are already over.
    if (resend) restartResendCountdown();
  } else {
    // Set before LoadVerify(), which starts the countdown that measures from this time.
    lastOtpSentAt_ = world().time().unscaledTime;
    LoadVerify();
  }
  if (GeneralFX* fx = GeneralFX::instance()) fx->HideLoading(nullptr);
}

// The resend control counts down from the last password sent, each step timed from that
// moment (not from the previous step, so late frames never add up); it is tappable at zero.
tp::engine::Routine LoginManager::ResendCountdown() {
  for (;;) {
    // With no password sent yet the full wait counts as over, so remaining is 0 and the loop ends
    // at once.
    const double since = lastOtpSentAt_ < 0 ? kResendSeconds : world().time().unscaledTime - lastOtpSentAt_;
    const double remaining = kResendSeconds - since;
    // Rounds up, so 29.4 seconds left shows as 30. The small margin keeps a rounding error from
    // adding a second: 29.0000001 shows 29, not 30.
    const int shown = static_cast<int>(std::ceil(remaining - 1e-6));
    if (shown <= 0) break;
    resendButton->interactable = false;
    resendText->text = "Resend OTP in " + std::to_string(shown) + "s";
    // Sleeps just until the shown number changes: with 29.4 left and 30 shown the wait is 29.4 -
    // 29 = 0.4 seconds, and the steps after it last about one second.
    co_await tp::engine::realtime(remaining - (shown - 1));
  }
  resendButton->interactable = true;
  resendText->text = "Resend OTP";
}

void LoginManager::OnClickResendOtp() {
  playButtonSound();
  // A countdown still running would enable the button again during the request, so it ends before
  // the button is disabled.
  StopCoroutine(resendCountdown_);
  resendButton->interactable = false;
  StartCoroutine(_GenerateOTP(true));
}

void LoginManager::OnChangeOTP() {
  const std::string& typed = otpInput->text();
  for (std::size_t i = 0; i < numbersText.size(); ++i) {
    // Positions past the typed text are emptied too, so deleting a digit blanks its box.
    if (numbersText[i]) numbersText[i]->text = i < typed.size() ? std::string(1, typed[i]) : std::string();
  }
}

void LoginManager::OnClickVerifyOTP() {
  playButtonSound();
  const std::string entered = trimmed(otpInput->text());
  if (entered.size() != static_cast<std::size_t>(kDigits)) return showFailure("Invalid OTP");
  otp = entered;
  StartCoroutine(_VerifyOTP());
}

// On failure the player stays on the verify panel with the typed digits still in the field and can
// try again. referralCode is sent along and is empty when none was applied.
tp::engine::Routine LoginManager::_VerifyOTP() {
  BackendResult result;
  tp::engine::Routine call = CallBackend(
      "Verify OTP", [this](APIManager& api, const std::string& id) { api.VerifyOTP(mobile, otp, referralCode, id); },
      result);
  co_await call;
  // Dropped once the call has ended, whichever way it went; OnClickVerifyOTP() sets it anew for
  // each attempt.
  otp.clear();
  if (!result.ok) showFailure(result.error);
  else if (GeneralManager* manager = GeneralManager::instance()) manager->LoadMainScene();
  if (GeneralFX* fx = GeneralFX::instance()) fx->HideLoading(nullptr);
}

void LoginManager::OnClickChangeMobile() {
  playButtonSound();
  LoadLogin();
}

void LoginManager::OnClickPlayAsGuest() {
  playButtonSound();
  StartCoroutine(_GenerateGuestUser());
}

tp::engine::Routine LoginManager::_GenerateGuestUser() {
  BackendResult result;
  tp::engine::Routine call = CallBackend(
      "Generate Guest User", [](APIManager& api, const std::string& id) { api.GenerateGuestUser(id); }, result);
  co_await call;
  if (!result.ok) showFailure(result.error);
  else if (GeneralManager* manager = GeneralManager::instance()) manager->LoadMainScene();
  if (GeneralFX* fx = GeneralFX::instance()) fx->HideLoading(nullptr);
}

// Opening the box starts afresh: any earlier code is dropped, so closing it without a successful
// check leaves no code for _VerifyOTP() to send.
void LoginManager::OnClickApplyReferral() {
  referralObj->setActive(true);
  referralInput->setText("");
  referralErrorMsg->text.clear();
  referralCode.clear();
}

void LoginManager::OnClickCloseReferral() {
  playButtonSound();
  referralObj->setActive(false);
}

void LoginManager::OnClickApplyBtn() {
  const std::string code = referralInput->text();
  if (code.empty()) {
    referralErrorMsg->text = "Referral Code cannot be empty";
    return;
  }
  StartCoroutine(_ValidateReferral(code));
}

// The code is taken by value because the routine outlives the handler that started it. The copy
// stays in the routine's frame, so the lambda's reference holds across the wait and later edits to
// the input field do not change which code is stored.
tp::engine::Routine LoginManager::_ValidateReferral(std::string code) {
  BackendResult result;
  tp::engine::Routine call = CallBackend(
      "Validate Referral", [&code](APIManager& api, const std::string& id) { api.ValidateReferral(code, id); }, result);
  co_await call;
  // The stored code and the row shown change together, so the applied row stands for a non-empty
  // referralCode. A refusal keeps the box open with the reason in it.
  if (!result.ok) {
    referralErrorMsg->text = result.error;
    applyReferralObj->setActive(true);
    appliedReferralObj->setActive(false);
    referralCode.clear();
  } else {
    referralCode = code;
    referralErrorMsg->text.clear();
    referralSuccessMsg->text = "\"" + code + "\" Referral Code Applied";
    applyReferralObj->setActive(false);
    appliedReferralObj->setActive(true);
    referralObj->setActive(false);
  }
  if (GeneralFX* fx = GeneralFX::instance()) fx->HideLoading(nullptr);
}

void LoginManager::OnClickRemoveReferral() {
  appliedReferralObj->setActive(false);
  applyReferralObj->setActive(true);
  referralInput->setText("");
  referralCode.clear();
}

void LoginManager::_OnClickBack() {
  playButtonSound();
  OnClickBack();
}

void LoginManager::OnClickBack() {
  GeneralFX* fx = GeneralFX::instance();
  // Each press undoes one thing, in this order: an open dialog, the verify panel, the referral
  // box. Only with none of these open is the exit dialog shown.
  if (fx != nullptr && fx->isDialogOpen()) return fx->CloseDialog(nullptr);
  if (VerifyPanel->activeSelf()) return LoadLogin();
  if (referralObj->activeSelf()) {
    referralObj->setActive(false);
    return;
  }
  if (fx != nullptr) fx->ShowExitDialog();
}

}  // namespace Velmora
