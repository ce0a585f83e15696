#pragma once

namespace tp::engine {
class GameObject;
}

namespace Velmora {

// The default looks of the feedback service's dialog, loading indicator and toast; a build
// may configure others on GeneralFX. Object names are what screen tests tap:
//   "DialogBox/Box/{Message, OkBtn, YesBtn, NoBtn, Timer/Text}", "Loading/Default/Message",
//   "Toast/Text".
// Thread safety: main thread only.
class FeedbackTemplates {
 public:
  FeedbackTemplates() = delete;

  static void Dialog(tp::engine::GameObject& root);
  static void Loading(tp::engine::GameObject& root);
  static void Toast(tp::engine::GameObject& root);
};

}  // namespace Velmora
