#pragma once

#include "engine/core/Key.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/input/KeyInput.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/scene/World.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tp::engine {

// Drives screens the way a player does, on virtual time: load a screen by name, tap objects by
// path, type, drag, press back, advance time, then read texts and active flags. Taps and typing
// act at once; frames run only in loadScreen, pressBack, advance and frames. Misuse (unknown
// screen, missing or inactive object, no text to read) throws std::runtime_error naming the
// path, so a test fails with a clear message.
// Thread safety: main thread only.
class ScreenTester {
 public:
  explicit ScreenTester(Vec2 screenSize = {1080.0f, 1920.0f});
  ScreenTester(const ScreenTester&) = delete;
  ScreenTester& operator=(const ScreenTester&) = delete;

  [[nodiscard]] World& world() { return world_; }
  [[nodiscard]] VirtualClock& clock() { return clock_; }
  [[nodiscard]] PointerInput& pointer() { return pointer_; }
  [[nodiscard]] KeyInput& keyboard() { return keyboard_; }

  void registerScreen(std::string name, ScreenBuilder builder);
  // Loads the screen and runs one frame, so it is built and awake.
  void loadScreen(std::string_view name);

  // Taps the centre of the object. True when the tap landed on it or inside it (false when
  // something above it took the tap, e.g. an open dialog).
  bool tap(std::string_view path);
  // Taps the input field to focus it, then types the text.
  void type(std::string_view path, std::string_view text);
  void drag(std::string_view fromPath, std::string_view toPath, int steps = 5);
  void press(Key key) { keyboard_.press(key); }
  // The device back key (Escape), then one frame so behaviours see it.
  void pressBack();

  void advance(double seconds) { runner_.advance(seconds); }
  void frames(int count = 1) { runner_.frames(count); }

  [[nodiscard]] bool exists(std::string_view path) const { return world_.find(path) != nullptr; }
  [[nodiscard]] bool isActive(std::string_view path) const;
  // The object's Text (without bold markers), else its InputField's text, else the first
  // active Text below it (a button's label).
  [[nodiscard]] std::string text(std::string_view path) const;
  [[nodiscard]] GameObject& object(std::string_view path) const;
  [[nodiscard]] Vec2 centreOf(std::string_view path) const;

  // What audio played, as the services' headless audio records it; the services module
  // plugs its record in here.
  using PlayedClipsSource = std::function<std::vector<std::string>()>;
  void setPlayedClipsSource(PlayedClipsSource source) { playedClips_ = std::move(source); }
  [[nodiscard]] std::vector<std::string> playedClips() const;

 private:
  VirtualClock clock_;
  World world_;
  VirtualRunner runner_;
  PointerInput pointer_;
  KeyInput keyboard_;
  PlayedClipsSource playedClips_;
};

}  // namespace tp::engine
