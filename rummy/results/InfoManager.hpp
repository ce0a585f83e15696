#pragma once
// The table's slide-in information panel: the table's facts as label and value rows, as the
// table server lists them with the table information and board updates.
// Thread safety: main thread only.

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Template.hpp"
#include "engine/ui/Text.hpp"
#include "rummy/results/detail/PanelSlide.hpp"

#include <string>
#include <vector>

namespace Velmora {
class SoundsManager;
}

namespace Velmora::Rummy {

// One row of the information panel: the label and its value side by side, or, for a value
// too long for its half (the table's id), the value across the row under its label.
struct InfoOptions final : tp::engine::Component {
  static constexpr std::size_t kLongestBesideItsLabel = 12;  // characters

  tp::engine::Ref<tp::engine::Text> Key;
  tp::engine::Ref<tp::engine::Text> Value;

  void SetData(const std::string& key, const std::string& value);
};

class InfoManager final : public tp::engine::Behaviour {
 public:
  PanelSlide infoBox;
  tp::engine::Ref<tp::engine::GameObject> hideBtn;
  tp::engine::Template InfoOption_Template;  // a row with an InfoOptions component
  tp::engine::Ref<tp::engine::GameObject> InfoOption_Parent;
  tp::engine::Ref<SoundsManager> sounds;

  [[nodiscard]] bool isActive() const { return infoBox.isShown(); }
  void ShowInfo();
  void HideInfo();
  void ResetObj();
  // Rebuilds the rows; keys without a value are left out.
  void SetInfo(const std::vector<std::string>& keys, const std::vector<std::string>& values);

 protected:
  void Start() override;

 private:
  void slideOut();
};

}  // namespace Velmora::Rummy
