#pragma once

#include "api/records/GetMessages.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <functional>

namespace Velmora {

class ServicesNavigation;

// One inbox row: the message's title, bright while it is new and dimmed once read; a tap on
// the row opens the message, its delete button deletes it (no question asked).
// Thread safety: main thread only.
class MessageRowController final : public tp::engine::Component {
 public:
  static constexpr float kReadAlpha = 0.5f;

  tp::engine::Ref<tp::engine::Text> Title;
  std::function<void(int msgId)> deleteAction;
  APIClasses::GetMessages_Data Message;
  ServicesNavigation* navigation = nullptr;
  [[nodiscard]] const APIClasses::GetMessages_Data& MessageDetails() const { return Message; }

  void SetData(const APIClasses::GetMessages_Data& message, std::function<void(int msgId)> action);
  void ViewMessage();
  void DeleteMessage();

  static MessageRowController& Make(tp::engine::GameObject& parent, int slot, ServicesNavigation& navigation);
};

}  // namespace Velmora
