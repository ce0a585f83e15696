#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace Velmora {

// A page of fixed text that comes with the screen (about us, privacy policy, terms, the
// offers' terms), with the player's balance above it.
// Thread safety: main thread only.
class InfoPageController final : public LobbyPanel {
 public:
  explicit InfoPageController(std::string body) : body_(std::move(body)) {}

  tp::engine::Ref<tp::engine::Text> Balance;
  tp::engine::Ref<tp::engine::Text> Body;

  void Build();

 protected:
  void OnDisplayed() override;

 private:
  std::string body_;
};

using AboutUsController = InfoPageController;
using PrivacyPolicyController = InfoPageController;
using TermsConditionsController = InfoPageController;
using OffersTermsConditionsController = InfoPageController;

}  // namespace Velmora
