#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/core/Routine.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

namespace Velmora {

class ServicesNavigation;

// A support query: editable with a save button when it is new (no title yet), read-only
// without one when it is an existing query opened from the list.
// Thread safety: main thread only.
class SupportCreateController final : public LobbyPanel {
 public:
  static constexpr const char* kEmptyQuery = "Title & Description cannot be empty.";

  explicit SupportCreateController(ServicesNavigation& navigation) : navigation_(navigation) {}

  tp::engine::Ref<tp::engine::Text> Balance;
  tp::engine::Ref<tp::engine::InputField> QueryTitle;
  tp::engine::Ref<tp::engine::InputField> Description;
  tp::engine::Ref<tp::engine::GameObject> SaveBtn;

  void OnClickSave();

  void Build();

 protected:
  void OnDisplayed() override;

 private:
  tp::engine::Routine _SaveQuery();

  ServicesNavigation& navigation_;
};

}  // namespace Velmora
