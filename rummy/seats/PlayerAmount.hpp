#pragma once
// A moving amount label (a deduction flying to the pot, a reward flying to the winner).
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace Velmora::Rummy {

class PlayerAmount final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::Text> Amount;

  // Sets the text and lays the label out again at the end of the frame.
  void SetData(const std::string& amount);

 private:
  tp::engine::Routine relayout();
};

}  // namespace Velmora::Rummy
