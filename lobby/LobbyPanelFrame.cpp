/*
 * Lays out the background, header bar and content area that lobby panels share. The caller gets
 * back the title and content objects to store in the panel, while the back button is wired to the
 * panel here.
 */
#include "lobby/LobbyPanelFrame.hpp"

#include "lobby/LobbyWidgets.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"

namespace Velmora::detail {

namespace {
constexpr float kHeaderHeight = 160.0f;
constexpr tp::engine::Color kPanelColour{0.09f, 0.11f, 0.16f, 1.0f};
constexpr tp::engine::Color kHeaderColour{0.14f, 0.17f, 0.25f, 1.0f};
}  // namespace

PanelFrameParts BuildPanelFrame(tp::engine::GameObject& root, const std::string& title, LobbyPanel& panel) {
  root.transform().stretchToParent();
  tp::engine::GameObject& background = root.addChild("Background");
  background.transform().stretchToParent();
  background.addComponent<tp::engine::Image>().color = kPanelColour;

  tp::engine::GameObject& header = root.addChild("Header");
  header.transform().anchorMin = {0.0f, 1.0f};
  header.transform().anchorMax = {1.0f, 1.0f};
  header.transform().pivot = {0.5f, 1.0f};
  header.transform().sizeDelta = {0.0f, kHeaderHeight};
  auto& headerImage = header.addComponent<tp::engine::Image>();
  headerImage.color = kHeaderColour;
  headerImage.raycastTarget = false;
  tp::engine::Button& back =
      LobbyWidgets::AddButton(header, "BackButton", "<", {120.0f, 120.0f}, {0.0f, 0.0f}, "button");
  back.gameObject().transform().anchorMin = {0.0f, 0.5f};
  back.gameObject().transform().anchorMax = {0.0f, 0.5f};
  back.gameObject().transform().anchoredPosition = {90.0f, 0.0f};
  // The handler keeps a Ref and tests it at each tap, so a tap with no controller left does
  // nothing.
  back.onClick.add([owner = tp::engine::Ref<LobbyPanel>(&panel)] {
    if (owner) owner->OnClickBackButton();
  });
  tp::engine::Text& titleText = LobbyWidgets::AddLabel(header, "Title", title, {700.0f, 120.0f}, {0.0f, 0.0f}, 48);

  tp::engine::GameObject& content = root.addChild("Content");
  content.transform().stretchToParent();
  // The area is 160 shorter than the root, and moving its centre down by half of that puts the
  // whole gap at the top: in a root 1920 high it is 1760 high and starts 160 below the top edge.
  content.transform().sizeDelta = {0.0f, -kHeaderHeight};
  content.transform().anchoredPosition = {0.0f, -kHeaderHeight / 2.0f};
  return {&titleText, &content};
}

}  // namespace Velmora::detail
