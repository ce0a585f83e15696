#pragma once
// The text tag that marks a screen object for the hand and the drag code: drop targets
// ("posIdentifier", "valid_drop", "valid_drop_onTable", "valid_finish", "bg"), a card being
// dragged ("isDragging"), a group's placeholder ("placeholder") and the local player's cards
// in flight ("LocalPlayerCard"). The tag is the object's own tag, so the engine's lookups and
// this component always agree.
// Thread safety: main thread only.

#include "engine/scene/Component.hpp"
#include "engine/scene/GameObject.hpp"

#include <string>
#include <string_view>

namespace Velmora::Rummy {

namespace Tags {
inline constexpr std::string_view posIdentifier = "posIdentifier";
inline constexpr std::string_view validDrop = "valid_drop";
inline constexpr std::string_view validDropOnTable = "valid_drop_onTable";
inline constexpr std::string_view validFinish = "valid_finish";
inline constexpr std::string_view background = "bg";
inline constexpr std::string_view isDragging = "isDragging";
inline constexpr std::string_view placeholder = "placeholder";
inline constexpr std::string_view localPlayerCard = "LocalPlayerCard";
}  // namespace Tags

class TagHandler final : public tp::engine::Component {
 public:
  [[nodiscard]] const std::string& tag() const { return gameObject().tag(); }
  void setTag(std::string_view tagName) { gameObject().setTag(std::string(tagName)); }

  // The tag of any object, whether or not it carries this component.
  [[nodiscard]] static bool has(const tp::engine::GameObject& object, std::string_view tagName) {
    return object.compareTag(tagName);
  }
};

}  // namespace Velmora::Rummy
