#pragma once
// The sound and vibration switches on the table's surface: each flips its stored setting and
// names the new state on its button ("Sound ON" / "Sound OFF", "Vibrate ON" / "Vibrate OFF").
// Thread safety: main thread only.

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

namespace Velmora {
class SoundsManager;
}

namespace Velmora::Rummy {

class TableToggles final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::Text> SoundButtontext;
  tp::engine::Ref<tp::engine::Text> VibrateButtontext;
  tp::engine::Ref<SoundsManager> sounds;

  void OnSoundClick();
  void OnVibrateClick();
  // Both texts from the stored settings (also when another screen changed them).
  void refreshTexts();

 protected:
  void Start() override { refreshTexts(); }
};

}  // namespace Velmora::Rummy
