#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/scene/GameObject.hpp"

#include <string>
#include <utility>

namespace Velmora {

namespace detail {
struct PanelFrameParts {
  tp::engine::Text* title;
  tp::engine::GameObject* content;
};
// Lays the standard frame on `root` and wires its back button to `panel`.
PanelFrameParts BuildPanelFrame(tp::engine::GameObject& root, const std::string& title, LobbyPanel& panel);
}  // namespace detail

// Adds a panel to `parent` in the standard frame, hidden:
//   <name>                full-screen, opaque "Background" (so taps never reach what is below)
//   <name>/Header         a bar across the top with "BackButton" and "Title"
//   <name>/Content        the rest, where the panel builds its widgets
// The panel's controller (Panel, made with `args`) sits on <name>; Title and Content are set.
// Use it from a screen builder or a template, so life calls wait until the panel is built.
template <class Panel, class... Args>
Panel& AddLobbyPanel(tp::engine::GameObject& parent, const std::string& name, const std::string& title,
                     Args&&... args) {
  static_assert(std::is_base_of_v<LobbyPanel, Panel>, "lobby panels derive from LobbyPanel");
  tp::engine::GameObject& root = parent.addChild(name);
  Panel& panel = root.addComponent<Panel>(std::forward<Args>(args)...);
  const detail::PanelFrameParts parts = detail::BuildPanelFrame(root, title, panel);
  panel.Title = parts.title;
  panel.Content = parts.content;
  root.setActive(false);
  return panel;
}

}  // namespace Velmora
