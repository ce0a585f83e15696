#pragma once

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace Velmora {

// One loading indicator with its message ("Fetching User Details", ...).
// Thread safety: main thread only.
class LoadingController final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::GameObject> DefaultObj;
  tp::engine::Ref<tp::engine::Text> loadingMsg_Default;

  void SetData_Default(const std::string& loadingMsg);
};

}  // namespace Velmora
