/*
 * Builds the video panel and drives one streaming player from buttons, keys and a per-frame
 * update. Template creates and links the objects, Awake attaches handlers to the controls that are
 * set, and Play creates the player, so the other paths check player_ before using it. User actions
 * other than closing pass through noteInput, which restarts the hide timer that Update compares
 * against. Update also copies the player's time into the labels and slider, without raising the
 * slider's change event.
 */
#include "app/VideoPlayerController.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/Services.hpp"
#include "engine/services/VideoPlayer.hpp"
#include "engine/ui/Image.hpp"

#include <spdlog/spdlog.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Velmora {
namespace {

using tp::engine::GameObject;
using tp::engine::Key;

// The label ignores raycasts so that it does not take clicks meant for the button beneath it.
// `caption`, when given, receives the label's Text for callers that keep it.
tp::engine::Button& addButton(GameObject& parent, const char* name, const char* label, tp::engine::Vec2 at,
                              tp::engine::Text** caption = nullptr) {
  GameObject& object = parent.addChild(name);
  object.transform().sizeDelta = {160.0f, 100.0f};
  object.transform().anchoredPosition = at;
  object.addComponent<tp::engine::Image>("button");
  auto& button = object.addComponent<tp::engine::Button>();
  GameObject& text = object.addChild("Text");
  text.transform().stretchToParent();
  auto& t = text.addComponent<tp::engine::Text>(label);
  t.raycastTarget = false;
  if (caption != nullptr) *caption = &t;
  return button;
}

}  // namespace

void VideoPlayerController::Template(GameObject& root) {
  root.setName("VideoPlayer");
  root.transform().stretchToParent();
  root.addComponent<tp::engine::Image>().color = {0.0f, 0.0f, 0.0f, 1.0f};
  auto& c = root.addComponent<VideoPlayerController>();

  GameObject& screen = root.addChild("Screen");
  screen.transform().stretchToParent();
  screen.addComponent<tp::engine::Image>("video").raycastTarget = false;
  c.Screen = &screen;

  GameObject& spinner = root.addChild("LoadingIcon");
  spinner.transform().sizeDelta = {120.0f, 120.0f};
  spinner.addComponent<tp::engine::Image>("spinner").raycastTarget = false;
  c.LoadingIcon = &spinner;

  GameObject& controls = root.addChild("Controls");
  controls.transform().stretchToParent();
  c.Controls = &controls;
  tp::engine::Text* playCaption = nullptr;
  c.PlayPauseBtn = &addButton(controls, "PlayPauseBtn", "Pause", {0.0f, -300.0f}, &playCaption);
  c.PlayPauseTxt = playCaption;
  c.BackwardBtn = &addButton(controls, "BackwardBtn", "-10", {-200.0f, -300.0f});
  c.ForwardBtn = &addButton(controls, "ForwardBtn", "+10", {200.0f, -300.0f});
  c.CloseBtn = &addButton(controls, "CloseBtn", "X", {420.0f, 400.0f});

  GameObject& slider = controls.addChild("PositionSlider");
  slider.transform().sizeDelta = {900.0f, 40.0f};
  slider.transform().anchoredPosition = {0.0f, -200.0f};
  slider.addComponent<tp::engine::Image>("slider_bg");
  c.PositionSlider = &slider.addComponent<tp::engine::Slider>();

  GameObject& speed = controls.addChild("SpeedList");
  speed.transform().sizeDelta = {160.0f, 80.0f};
  speed.transform().anchoredPosition = {400.0f, -300.0f};
  speed.addComponent<tp::engine::Image>("dropdown");
  auto& list = speed.addComponent<tp::engine::Dropdown>();
  GameObject& caption = speed.addChild("Label");
  caption.transform().stretchToParent();
  auto& captionText = caption.addComponent<tp::engine::Text>();
  captionText.raycastTarget = false;
  // applySpeed parses this caption, so each option must stay a plain number above zero.
  list.captionText = &captionText;
  list.addOptions({"0.5", "0.75", "1", "1.25", "1.5", "2"});
  // Index 2 is "1" in the list above, the normal rate.
  list.setValueWithoutNotify(2);
  c.SpeedList = &list;

  GameObject& stretch = controls.addChild("StretchToggle");
  stretch.transform().sizeDelta = {100.0f, 80.0f};
  stretch.transform().anchoredPosition = {-400.0f, -300.0f};
  stretch.addComponent<tp::engine::Image>("stretch");
  c.StretchToggle = &stretch.addComponent<tp::engine::Toggle>();

  GameObject& elapsed = controls.addChild("ElapsedTxt");
  elapsed.transform().anchoredPosition = {-450.0f, -150.0f};
  elapsed.transform().sizeDelta = {200.0f, 50.0f};
  c.ElapsedTxt = &elapsed.addComponent<tp::engine::Text>("00:00:00");
  c.ElapsedTxt->raycastTarget = false;
  GameObject& total = controls.addChild("TotalTxt");
  total.transform().anchoredPosition = {450.0f, -150.0f};
  total.transform().sizeDelta = {200.0f, 50.0f};
  c.TotalTxt = &total.addComponent<tp::engine::Text>("00:00:00");
  c.TotalTxt->raycastTarget = false;
}

// Fractions are dropped, and negative or NaN input reads as zero. For 3725.9 the whole part is
// 3725: 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, giving "01:02:05". Hours are not wrapped
// into days.
std::string VideoPlayerController::FormatTime(double seconds) {
  const long whole = seconds > 0 ? static_cast<long>(std::floor(seconds)) : 0;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", whole / 3600, (whole / 60) % 60, whole % 60);
  return buffer;
}

// Defined here because the header only forward-declares VideoPlayer, and unique_ptr needs the
// complete type to delete it.
VideoPlayerController::~VideoPlayerController() = default;

void VideoPlayerController::Awake() {
  if (PlayPauseBtn) PlayPauseBtn->onClick.add([this] { TogglePlay(); });
  if (BackwardBtn) BackwardBtn->onClick.add([this] { Jump(-kJumpSeconds); });
  if (ForwardBtn) ForwardBtn->onClick.add([this] { Jump(kJumpSeconds); });
  if (CloseBtn)
    CloseBtn->onClick.add([] {
      if (GeneralFX* fx = GeneralFX::instance()) fx->CloseVideo();
    });
  if (PositionSlider)
    PositionSlider->onValueChanged.add([this](float value) {
      noteInput();
      // The slider value is a fraction of the length: 0.25 of a 200-second video seeks to 50. A
      // length of zero skips the seek.
      if (player_ && player_->length() > 0) player_->setTime(value * player_->length());
    });
  if (SpeedList)
    SpeedList->onValueChanged.add([this](int) {
      // The index is ignored because applySpeed reads the caption, so this relies on the dropdown
      // updating its caption before it notifies.
      noteInput();
      applySpeed();
    });
  if (StretchToggle)
    StretchToggle->onValueChanged.add([this](bool on) {
      noteInput();
      SetStretched(on);
    });
  // Starts the hide delay now; with lastInput_ left at 0, the controls could hide as soon as
  // playback began.
  lastInput_ = world().time().unscaledTime;
}

void VideoPlayerController::Play(const std::string& url) {
  GeneralFX* fx = GeneralFX::instance();
  if (fx == nullptr) return;
  // Replaces and destroys an earlier player. The controller owns the new one, which is why the end
  // handler may capture this.
  player_ = fx->services().video().createPlayer();
  player_->setEndHandler([this] {
    ended_ = true;
    showControls(true);
  });
  player_->setUrl(url);
  // A new player takes over the speed currently chosen in the list.
  applySpeed();
  player_->play();
  ended_ = false;
  noteInput();
}

void VideoPlayerController::TogglePlay() {
  noteInput();
  if (!player_) return;
  if (player_->isPlaying()) {
    player_->pause();
  } else {
    // A finished video is rewound first. Clearing ended_ afterwards lets a later pause and resume
    // continue from where it stopped.
    if (ended_) player_->setTime(0);
    ended_ = false;
    player_->play();
  }
}

void VideoPlayerController::Jump(double seconds) {
  noteInput();
  if (player_) player_->setTime(player_->time() + seconds);
}

void VideoPlayerController::SetStretched(bool stretched) {
  if (!Screen) return;
  if (stretched) {
    // With both anchors on the centre point, sizeDelta gives the picture's own size instead of a
    // difference from the parent's.
    Screen->transform().anchorMin = {0.5f, 0.5f};
    Screen->transform().anchorMax = {0.5f, 0.5f};
    Screen->transform().sizeDelta = {1920.0f, 1080.0f};
  } else {
    Screen->transform().stretchToParent();
  }
}

bool VideoPlayerController::controlsShown() const { return Controls && Controls->activeSelf(); }

void VideoPlayerController::noteInput() {
  lastInput_ = world().time().unscaledTime;
  showControls(true);
}

void VideoPlayerController::showControls(bool shown) {
  // Update calls this on many frames, so setActive runs only when the state really changes.
  if (Controls && Controls->activeSelf() != shown) Controls->setActive(shown);
}

void VideoPlayerController::applySpeed() {
  if (!player_ || !SpeedList || !SpeedList->captionText) return;
  const std::string& caption = SpeedList->captionText->text;
  double rate = 1.0;
  const auto [end, ec] = std::from_chars(caption.data(), caption.data() + caption.size(), rate);
  // The whole caption must parse: "1.5x" stops at the x and is refused. !(rate > 0) rejects zero,
  // negatives and NaN together, where rate <= 0 would let NaN through.
  if (ec != std::errc{} || end != caption.data() + caption.size() || !(rate > 0)) {
    spdlog::warn("Video :: speed '{}' is not a rate; keeping {}", caption, player_->playbackSpeed());
    return;
  }
  player_->setPlaybackSpeed(rate);
}

void VideoPlayerController::refreshLabels() {
  if (!player_) return;
  const double length = player_->length();
  if (ElapsedTxt) ElapsedTxt->text = FormatTime(player_->time());
  if (TotalTxt) TotalTxt->text = FormatTime(length);
  // A notifying setter would run the slider's handler on each frame, which would seek the video
  // and keep restarting the hide timer. The length test avoids dividing by zero.
  if (PositionSlider && length > 0) PositionSlider->setValueWithoutNotify(static_cast<float>(player_->time() / length));
}

void VideoPlayerController::Update() {
  auto& keys = world().keys();
  // Comes before the player_ check, so Escape closes the panel even when nothing was started.
  if (keys.getKeyDown(Key::Escape)) {
    if (GeneralFX* fx = GeneralFX::instance()) fx->CloseVideo();
    return;
  }
  if (keys.getKeyDown(Key::Space) || keys.getKeyDown(Key::Enter)) TogglePlay();
  if (keys.getKeyDown(Key::Left)) Jump(-kJumpSeconds);
  if (keys.getKeyDown(Key::Right)) Jump(kJumpSeconds);
  if (!player_) return;

  refreshLabels();
  const bool playing = player_->isPlaying();
  // A video that is not playing keeps its controls visible whatever the timer says.
  if (!playing) showControls(true);
  else if (world().time().unscaledTime - lastInput_ >= kHideControlsAfter) showControls(false);

  // The spinner: playback that has not moved since the last check, once per second's frames.
  if (++framesSinceCheck_ >= world().time().targetFrameRate + 1) {
    framesSinceCheck_ = 0;
    // With a target of 60 frames this runs on each 61st frame. An unchanged time counts as a stall
    // only during playback, so a pause shows no spinner.
    stalled_ = playing && player_->time() == lastCheckedTime_;
    // A player still preparing shows the spinner even when it does not report playing; a finished
    // video is exempt.
    if (!player_->isPrepared() && !ended_) stalled_ = true;
    lastCheckedTime_ = player_->time();
  }
  if (LoadingIcon) {
    LoadingIcon->setActive(stalled_);
    // One full turn takes a second: a frame of 0.5 seconds turns it by 180 degrees.
    if (stalled_) LoadingIcon->transform().localEulerAngles.z -= 360.0f * static_cast<float>(world().time().deltaTime);
  }
}

}  // namespace Velmora
