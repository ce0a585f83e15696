#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

namespace Velmora {

// One opened message. Opening it tells the back end it was read, without waiting for the
// answer; the inbox shows it as read after its next fetch.
// Thread safety: main thread only.
class InboxViewController final : public LobbyPanel {
 public:
  tp::engine::Ref<tp::engine::Text> Balance;
  tp::engine::Ref<tp::engine::Text> MessageTitle;
  tp::engine::Ref<tp::engine::Text> Description;

  void Build();

 protected:
  void OnDisplayed() override;
};

}  // namespace Velmora
