#pragma once

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <functional>
#include <string>

namespace Velmora {

// One message or question dialog. With a no-action it asks (Yes and No); without one it
// tells (OK alone, running the yes-action). With auto-reject on it counts 5 to 0 in real
// time and then answers No by itself. Every button plays the button sound, runs its action
// and closes its own dialog through the feedback service.
// Thread safety: main thread only.
class DialogBoxController final : public tp::engine::Behaviour {
 public:
  using Action = std::function<void()>;

  tp::engine::Ref<tp::engine::GameObject> Box;  // the panel that animates
  tp::engine::Ref<tp::engine::Text> message;
  tp::engine::Ref<tp::engine::Button> OkBtn;
  tp::engine::Ref<tp::engine::Button> YesBtn;
  tp::engine::Ref<tp::engine::Button> NoBtn;
  tp::engine::Ref<tp::engine::Text> OkTxt;
  tp::engine::Ref<tp::engine::Text> YesTxt;
  tp::engine::Ref<tp::engine::Text> NoTxt;
  tp::engine::Ref<tp::engine::GameObject> TimerObj;
  tp::engine::Ref<tp::engine::Text> TimerTxt;
  tp::engine::Ref<tp::engine::Image> BG;
  tp::engine::Ref<tp::engine::Image> YesImg;
  tp::engine::Ref<tp::engine::Image> NoImg;
  tp::engine::Ref<tp::engine::Image> OkImg;

  Action okAct;
  Action yesAct;
  Action noAct;

  void SetData(const std::string& msg, Action yes, Action no, bool isAutoRejectEnabled);
  // Activates the dialog and grows the box from nothing to full size.
  void ShowDialog();
  // Labels for the three buttons ("" for the one not in use).
  void RenameButtons(const std::string& yesName, const std::string& noName, const std::string& okName);
  // Each non-empty sprite name replaces the current picture.
  void SetSprites(const std::string& bg, const std::string& yesBtn, const std::string& noBtn, const std::string& okBtn);
  void OnClickYesBtn();
  void OnClickNoBtn();
  void OnClickOkBtn();

  // True once a button, the back key or the countdown has started closing it.
  [[nodiscard]] bool isClosing() const { return closing_; }
  void markClosing() { closing_ = true; }

 protected:
  void Awake() override;

 private:
  tp::engine::Routine EnableTimer();
  void answer(const Action& action, bool tapped);

  bool autoReject_ = false;
  bool closing_ = false;
};

}  // namespace Velmora
