#pragma once

#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

#include <array>
#include <string>

namespace tp::engine {
class World;
}

namespace Velmora {

// The sign-in screen ("LoginScene"): a mobile number and a six-digit one-time password, an
// optional referral code checked beforehand, or a guest sign-in. Opening it ends any session:
// the master-server connection drops and the whole stored profile is erased. The sign-in
// endpoints store the user id, token and logged-in flag; on success the lobby opens.
// A password can be asked again from the password panel once kResendSeconds have passed
// since the last one was sent (the back end refuses sooner requests).
// The password is only ever in the input field and `otp`; it is never logged here.
// Thread safety: main thread only.
class LoginManager final : public tp::engine::Behaviour {
 public:
  static constexpr const char* kSceneName = "LoginScene";
  static constexpr int kDigits = 6;
  static constexpr int kResendSeconds = 30;

  tp::engine::Ref<tp::engine::GameObject> LoginPanel;
  tp::engine::Ref<tp::engine::GameObject> VerifyPanel;
  tp::engine::Ref<tp::engine::InputField> countryCodeInput;
  tp::engine::Ref<tp::engine::InputField> phoneInput;
  tp::engine::Ref<tp::engine::GameObject> referralObj;
  tp::engine::Ref<tp::engine::InputField> referralInput;
  tp::engine::Ref<tp::engine::Text> referralErrorMsg;
  tp::engine::Ref<tp::engine::Text> referralSuccessMsg;
  tp::engine::Ref<tp::engine::GameObject> applyReferralObj;
  tp::engine::Ref<tp::engine::GameObject> appliedReferralObj;
  tp::engine::Ref<tp::engine::InputField> otpInput;
  tp::engine::Ref<tp::engine::Text> mobileInfo;
  std::array<tp::engine::Ref<tp::engine::Text>, kDigits> numbersText;
  tp::engine::Ref<tp::engine::Button> resendButton;
  tp::engine::Ref<tp::engine::Text> resendText;

  std::string mobile;
  std::string otp;
  std::string referralCode;

  // Registers the screen under kSceneName.
  static void Register(tp::engine::World& world);

  void OnClickGetOtp();
  void OnChangeOTP();
  void OnClickVerifyOTP();
  void OnClickChangeMobile();
  void OnClickPlayAsGuest();
  void OnClickApplyReferral();
  void OnClickApplyBtn();
  void OnClickRemoveReferral();
  void OnClickCloseReferral();
  void OnClickResendOtp();
  void _OnClickBack();
  void OnClickBack();

  void LoadLogin();
  void LoadVerify();

 protected:
  void Start() override;
  void Update() override;

 private:
  tp::engine::Routine _GenerateOTP(bool resend);
  tp::engine::Routine _VerifyOTP();
  tp::engine::Routine _GenerateGuestUser();
  tp::engine::Routine _ValidateReferral(std::string code);
  tp::engine::Routine ResendCountdown();
  void restartResendCountdown();
  void showFailure(const std::string& error);
  static void playButtonSound();

  tp::engine::RoutineHandle resendCountdown_;
  double lastOtpSentAt_ = -1.0;  // unscaled time of the last password sent; -1: none yet
};

}  // namespace Velmora
