#pragma once

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Dropdown.hpp"
#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"

#include <memory>
#include <string>

namespace tp::engine {
class VideoPlayer;
}

namespace Velmora {

// The how-to-play video panel: streams an address and plays at once, with play/pause, 10-second
// jumps, a position slider, a speed list (its caption is the rate; "1" at start), a switch
// between a stretched 1920x1080 picture and one fitted to the panel, elapsed and total time as
// hh:mm:ss, controls that hide after 5 seconds without input while playing, and a spinner
// while playback does not move. Keys: Space/Enter play or pause, Left/Right jump, Escape closes.
// A tap on the panel shows the controls.
// Thread safety: main thread only.
class VideoPlayerController final : public tp::engine::Behaviour, public tp::engine::PointerHandler {
 public:
  static constexpr double kJumpSeconds = 10.0;
  static constexpr double kHideControlsAfter = 5.0;

  tp::engine::Ref<tp::engine::GameObject> Screen;    // the picture
  tp::engine::Ref<tp::engine::GameObject> Controls;  // everything that hides
  tp::engine::Ref<tp::engine::GameObject> LoadingIcon;
  tp::engine::Ref<tp::engine::Button> PlayPauseBtn;
  tp::engine::Ref<tp::engine::Text> PlayPauseTxt;
  tp::engine::Ref<tp::engine::Button> BackwardBtn;
  tp::engine::Ref<tp::engine::Button> ForwardBtn;
  tp::engine::Ref<tp::engine::Button> CloseBtn;
  tp::engine::Ref<tp::engine::Slider> PositionSlider;
  tp::engine::Ref<tp::engine::Dropdown> SpeedList;
  tp::engine::Ref<tp::engine::Toggle> StretchToggle;
  tp::engine::Ref<tp::engine::Text> ElapsedTxt;
  tp::engine::Ref<tp::engine::Text> TotalTxt;

  // Builds the default panel ("VideoPlayer/...") with this controller on its root.
  static void Template(tp::engine::GameObject& root);
  // "hh:mm:ss" of whole seconds.
  [[nodiscard]] static std::string FormatTime(double seconds);

  void Play(const std::string& url);
  void TogglePlay();
  void Jump(double seconds);
  void SetStretched(bool stretched);
  [[nodiscard]] tp::engine::VideoPlayer* player() const { return player_.get(); }
  [[nodiscard]] bool controlsShown() const;

  [[nodiscard]] unsigned pointerEvents() const override { return kPointerClick; }
  void onPointerClick(tp::engine::PointerEvent&) override { noteInput(); }

  ~VideoPlayerController() override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  void noteInput();
  void showControls(bool shown);
  void applySpeed();
  void refreshLabels();

  std::unique_ptr<tp::engine::VideoPlayer> player_;
  double lastInput_ = 0;
  double lastCheckedTime_ = -1;
  int framesSinceCheck_ = 0;
  bool stalled_ = false;
  bool ended_ = false;
};

}  // namespace Velmora
