/*
 * Builds three kinds of feedback object in code, each on a root object handed in by the caller.
 * Dialog and Loading add a controller to the root and point its references at the parts they
 * create, while Toast has no controller and its parts are found by position. GeneralFX uses these
 * functions as its default templates and relies on their structure, so the order of children and
 * the place of each component matter.
 */
#include "app/FeedbackTemplates.hpp"

#include "app/DialogBoxController.hpp"
#include "app/LoadingController.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace Velmora {
namespace {

using tp::engine::Button;
using tp::engine::GameObject;
using tp::engine::Image;
using tp::engine::Text;

constexpr tp::engine::Color kDim{0.0f, 0.0f, 0.0f, 0.6f};

// The components of one button, which its object holds; Dialog copies the pointers into the
// controller's references.
struct ButtonParts {
  Button* button;
  Image* image;
  Text* label;
};

ButtonParts addButton(GameObject& parent, const char* name, const char* label, tp::engine::Vec2 at) {
  GameObject& object = parent.addChild(name);
  object.transform().sizeDelta = {260.0f, 100.0f};
  object.transform().anchoredPosition = at;
  auto& image = object.addComponent<Image>("button");
  auto& button = object.addComponent<Button>();
  GameObject& text = object.addChild("Text");
  text.transform().stretchToParent();
  auto& caption = text.addComponent<Text>(label);
  caption.alignment = Text::Align::Center;
  // The caption covers the whole button, so it must not take the pointer events meant for the
  // button beneath it.
  caption.raycastTarget = false;
  return {&button, &image, &caption};
}

}  // namespace

void FeedbackTemplates::Dialog(GameObject& root) {
  root.setName("DialogBox");
  root.transform().stretchToParent();
  root.addComponent<Image>().color = kDim;  // takes the taps meant for the screen below
  auto& controller = root.addComponent<DialogBoxController>();

  // Box has to stay the root's first child: GeneralFX shrinks child 0 when the dialog closes.
  GameObject& box = root.addChild("Box");
  box.transform().sizeDelta = {860.0f, 560.0f};
  controller.Box = &box;
  controller.BG = &box.addComponent<Image>("dialog_bg");

  GameObject& message = box.addChild("Message");
  message.transform().sizeDelta = {780.0f, 300.0f};
  message.transform().anchoredPosition = {0.0f, 80.0f};
  auto& text = message.addComponent<Text>();
  text.alignment = Text::Align::Center;
  text.raycastTarget = false;
  controller.message = &text;

  // OK overlaps the other two, as it sits 170 from each and a button is 260 wide. This works
  // because SetData shows either OK or the Yes and No pair. The pair is 340 apart, which leaves a
  // gap of 80.
  const ButtonParts ok = addButton(box, "OkBtn", "OK", {0.0f, -190.0f});
  const ButtonParts yes = addButton(box, "YesBtn", "Yes", {-170.0f, -190.0f});
  const ButtonParts no = addButton(box, "NoBtn", "No", {170.0f, -190.0f});
  controller.OkBtn = ok.button;
  controller.OkImg = ok.image;
  controller.OkTxt = ok.label;
  controller.YesBtn = yes.button;
  controller.YesImg = yes.image;
  controller.YesTxt = yes.label;
  controller.NoBtn = no.button;
  controller.NoImg = no.image;
  controller.NoTxt = no.label;

  GameObject& timer = box.addChild("Timer");
  timer.transform().sizeDelta = {90.0f, 90.0f};
  timer.transform().anchoredPosition = {380.0f, 230.0f};
  timer.addComponent<Image>("timer").raycastTarget = false;
  GameObject& count = timer.addChild("Text");
  count.transform().stretchToParent();
  auto& countText = count.addComponent<Text>();
  countText.alignment = Text::Align::Center;
  countText.raycastTarget = false;
  controller.TimerObj = &timer;
  controller.TimerTxt = &countText;
}

void FeedbackTemplates::Loading(GameObject& root) {
  root.setName("Loading");
  root.transform().stretchToParent();
  root.addComponent<Image>().color = kDim;
  // Has to sit on the root, since ShowLoading destroys an indicator whose root lacks it.
  auto& controller = root.addComponent<LoadingController>();
  GameObject& panel = root.addChild("Default");
  panel.transform().sizeDelta = {700.0f, 200.0f};
  panel.addComponent<Image>("loading").raycastTarget = false;
  GameObject& message = panel.addChild("Message");
  message.transform().stretchToParent();
  auto& text = message.addComponent<Text>("Loading...");
  text.alignment = Text::Align::Center;
  text.raycastTarget = false;
  controller.DefaultObj = &panel;
  controller.loadingMsg_Default = &text;
}

void FeedbackTemplates::Toast(GameObject& root) {
  root.setName("Toast");
  root.transform().sizeDelta = {900.0f, 120.0f};
  // The background sits on the root because ShowToast looks there for the image whose sprite it
  // replaces.
  auto& bg = root.addComponent<Image>("toast_bg");
  bg.raycastTarget = false;
  // ShowToast writes the message into the text of child 0, so this must remain the first child.
  GameObject& message = root.addChild("Text");
  message.transform().stretchToParent();
  auto& text = message.addComponent<Text>();
  text.alignment = Text::Align::Center;
  text.raycastTarget = false;
}

}  // namespace Velmora
