#pragma once

#include "engine/scene/Vec2.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace tp::engine {
class Button;
class GameObject;
class Image;
}  // namespace tp::engine

namespace Velmora {

// The widgets the portrait screens are made of, each one child of `parent` placed by its size
// and its offset from the parent's centre. Names are what screen tests tap and read; a
// button's caption is its child "Text", an input field's shown text "Text" and its hint
// "Placeholder". Labels and captions never take taps, so a tap on a caption reaches its button.
// Thread safety: main thread only.
namespace LobbyWidgets {

tp::engine::Text& AddLabel(tp::engine::GameObject& parent, const std::string& name, const std::string& text,
                           tp::engine::Vec2 size, tp::engine::Vec2 at, int fontSize = 32,
                           tp::engine::Text::Align align = tp::engine::Text::Align::Center);

tp::engine::Image& AddImage(tp::engine::GameObject& parent, const std::string& name, const std::string& sprite,
                            tp::engine::Vec2 size, tp::engine::Vec2 at);

tp::engine::Button& AddButton(tp::engine::GameObject& parent, const std::string& name, const std::string& caption,
                              tp::engine::Vec2 size, tp::engine::Vec2 at, const std::string& sprite = "button");

tp::engine::InputField& AddInputField(
    tp::engine::GameObject& parent, const std::string& name, const std::string& placeholder, tp::engine::Vec2 size,
    tp::engine::Vec2 at,
    tp::engine::InputField::ContentType contentType = tp::engine::InputField::ContentType::Standard,
    std::size_t characterLimit = 0);

// Destroys an object built earlier (at the end of the frame) and renames it at once, so a
// rebuilt widget of the same name is the one found by path from now on.
void Discard(tp::engine::GameObject& object);
void DiscardChildren(tp::engine::GameObject& parent);

}  // namespace LobbyWidgets
}  // namespace Velmora
