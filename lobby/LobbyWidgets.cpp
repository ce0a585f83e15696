/*
 * Builds the labels, images, buttons and input fields of the portrait screens and takes them down
 * again. Each builder creates a named child through place(), adds its components and returns the
 * one the caller goes on to wire or restyle. Text is set up by fillWithText(), so captions, typed
 * text and hints share one setup with taps switched off.
 */
#include "lobby/LobbyWidgets.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"

namespace Velmora::LobbyWidgets {
namespace {

using tp::engine::GameObject;
using tp::engine::Vec2;

constexpr float kInputTextInset = 24.0f;  // from each side of a field to its text

// Anchors and pivot stay as addChild() leaves them; a caller that needs others sets them
// afterwards, as the panel frame does for its back button.
GameObject& place(GameObject& parent, const std::string& name, Vec2 size, Vec2 at) {
  GameObject& object = parent.addChild(name);
  object.transform().sizeDelta = size;
  object.transform().anchoredPosition = at;
  return object;
}

tp::engine::Text& fillWithText(GameObject& object, const std::string& text, int fontSize,
                               tp::engine::Text::Align align) {
  auto& label = object.addComponent<tp::engine::Text>(text);
  label.fontSize = fontSize;
  label.alignment = align;
  label.raycastTarget = false;
  return label;
}

}  // namespace

tp::engine::Text& AddLabel(GameObject& parent, const std::string& name, const std::string& text, Vec2 size, Vec2 at,
                           int fontSize, tp::engine::Text::Align align) {
  return fillWithText(place(parent, name, size, at), text, fontSize, align);
}

tp::engine::Image& AddImage(GameObject& parent, const std::string& name, const std::string& sprite, Vec2 size,
                            Vec2 at) {
  auto& image = place(parent, name, size, at).addComponent<tp::engine::Image>(sprite);
  image.raycastTarget = false;
  return image;
}

tp::engine::Button& AddButton(GameObject& parent, const std::string& name, const std::string& caption, Vec2 size,
                              Vec2 at, const std::string& sprite) {
  GameObject& object = place(parent, name, size, at);
  object.addComponent<tp::engine::Image>(sprite);
  auto& button = object.addComponent<tp::engine::Button>();
  GameObject& text = object.addChild("Text");
  text.transform().stretchToParent();
  fillWithText(text, caption, 32, tp::engine::Text::Align::Center);
  return button;
}

tp::engine::InputField& AddInputField(GameObject& parent, const std::string& name, const std::string& placeholder,
                                      Vec2 size, Vec2 at, tp::engine::InputField::ContentType contentType,
                                      std::size_t characterLimit) {
  GameObject& object = place(parent, name, size, at);
  object.addComponent<tp::engine::Image>("input_bg");
  auto& field = object.addComponent<tp::engine::InputField>();
  field.contentType = contentType;
  field.characterLimit = characterLimit;
  // The typed text and the hint sit inside the field's rounded border, light on its dark face.
  const auto inside = [&object](const char* childName) -> GameObject& {
    GameObject& child = object.addChild(childName);
    child.transform().stretchToParent();
    // On a stretched child sizeDelta is added to the parent's size, so the inset counts twice,
    // once per side: a field 160 wide leaves 160 - 48 = 112 for its text.
    child.transform().sizeDelta = {-2.0f * kInputTextInset, 0.0f};
    return child;
  };
  auto& typed = fillWithText(inside("Text"), "", 36, tp::engine::Text::Align::Left);
  typed.color = {0.96f, 0.96f, 0.98f, 1.0f};
  field.textComponent = &typed;
  // The field takes the hint as an object but the typed text as a Text component, so the object is
  // kept here.
  GameObject& hint = inside("Placeholder");
  fillWithText(hint, placeholder, 36, tp::engine::Text::Align::Left).color = {0.6f, 0.6f, 0.6f, 1.0f};
  field.placeholder = &hint;
  return field;
}

void Discard(GameObject& object) {
  object.setName(object.name() + " (discarded)");
  object.world().destroy(object);
}

void DiscardChildren(GameObject& parent) {
  for (std::size_t i = 0; i < parent.childCount(); ++i) {
    // Indexes stay valid during the loop because a discarded child leaves the list only at the end
    // of the frame. Skipping those already pending keeps a second call in the same frame from
    // adding the suffix twice.
    if (!parent.child(i).destroyPending()) Discard(parent.child(i));
  }
}

}  // namespace Velmora::LobbyWidgets
