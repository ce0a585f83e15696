/*
 * Runs one dialog from its setup to its single answer. SetData stores the actions and picks the
 * buttons, then ShowDialog starts the growth of the box and, if asked, the countdown. Button taps
 * and the countdown meet in answer(), where closing_ lets the first one through and turns later
 * ones away. SetData must come before ShowDialog, which reads autoReject_.
 */
#include "app/DialogBoxController.hpp"

#include "app/CustomAnimations.hpp"
#include "app/GeneralFX.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"

namespace Velmora {
namespace {

void show(const tp::engine::Ref<tp::engine::Button>& button, bool visible) {
  if (button) button->gameObject().setActive(visible);
}

void setSprite(const tp::engine::Ref<tp::engine::Image>& image, const std::string& sprite) {
  if (image && !sprite.empty()) image->sprite = sprite;
}

}  // namespace

void DialogBoxController::Awake() {
  if (OkBtn) OkBtn->onClick.add([this] { OnClickOkBtn(); });
  if (YesBtn) YesBtn->onClick.add([this] { OnClickYesBtn(); });
  if (NoBtn) NoBtn->onClick.add([this] { OnClickNoBtn(); });
}

void DialogBoxController::SetData(const std::string& msg, Action yes, Action no, bool isAutoRejectEnabled) {
  if (message) message->text = msg;
  show(OkBtn, false);
  show(YesBtn, false);
  show(NoBtn, false);
  // Tests the no-action before it is moved from. An empty yes-action is fine for a plain message,
  // since answer() skips empty actions.
  if (no) {
    yesAct = std::move(yes);
    noAct = std::move(no);
    show(YesBtn, true);
    show(NoBtn, true);
  } else {
    okAct = std::move(yes);
    show(OkBtn, true);
  }
  autoReject_ = isAutoRejectEnabled;
  if (TimerObj) TimerObj->setActive(isAutoRejectEnabled);
}

void DialogBoxController::ShowDialog() {
  gameObject().setActive(true);
  transform().anchoredPosition = {1.0f, 1.0f};
  transform().localScale = {1.0f, 1.0f, 1.0f};
  if (Box) {
    Box->transform().anchoredPosition = {};
    // Starts at zero so that no full-size box can show before the animation takes its first step.
    Box->transform().localScale = {};
    StartCoroutine(CustomAnimations::Scale(Box, {0, 0, 0}, {1, 1, 1}, 4.0f));
  }
  if (autoReject_) StartCoroutine(EnableTimer());
}

void DialogBoxController::RenameButtons(const std::string& yesName, const std::string& noName,
                                        const std::string& okName) {
  if (YesTxt) YesTxt->text = yesName;
  if (NoTxt) NoTxt->text = noName;
  if (OkTxt) OkTxt->text = okName;
}

void DialogBoxController::SetSprites(const std::string& bg, const std::string& yesBtn, const std::string& noBtn,
                                     const std::string& okBtn) {
  setSprite(BG, bg);
  setSprite(YesImg, yesBtn);
  setSprite(NoImg, noBtn);
  setSprite(OkImg, okBtn);
}

tp::engine::Routine DialogBoxController::EnableTimer() {
  // The six numbers from 5 to 0 last one second each, so the automatic No comes after about six
  // seconds.
  for (int left = 5; left >= 0; --left) {
    if (TimerTxt) TimerTxt->text = std::to_string(left);
    co_await tp::engine::realtime(1.0);
  }
  // A tap does not itself stop this coroutine, so it checks whether the dialog was answered
  // meanwhile.
  if (closing_) co_return;
  answer(noAct, false);
}

void DialogBoxController::answer(const Action& action, bool tapped) {
  if (closing_) return;
  GeneralFX* fx = GeneralFX::instance();
  if (tapped && fx != nullptr) fx->PlayButtonSound();
  const Action run = action;  // the action may close or replace this dialog
  // Set before the action runs, so that a tap or the back key during it cannot answer again.
  closing_ = true;
  if (run) run();
  if (fx != nullptr) fx->CloseDialog(this);
}

void DialogBoxController::OnClickYesBtn() { answer(yesAct, true); }

void DialogBoxController::OnClickNoBtn() { answer(noAct, true); }

void DialogBoxController::OnClickOkBtn() { answer(okAct, true); }

}  // namespace Velmora
