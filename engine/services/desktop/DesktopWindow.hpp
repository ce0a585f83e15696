#pragma once

#include "engine/render/PixelSurface.hpp"

#include <memory>
#include <string>

namespace tp::engine {

class KeyInput;
class PointerInput;
class World;

// The desktop window (SDL2) that shows the software renderer's frames and feeds the engine's
// input.
//
// Implements:
// - [x] resizable window; SDL's hardware renderer where present (frames shown as one
//       streaming texture), otherwise or when asked (softwareRenderer) frames copied straight
//       into the window's surface (SDL's software renderer where even that is missing)
// - [x] high DPI and any window size: the screens are laid out for a reference size (the
//       phone's 1080 x 1920); the world's screen is the drawable area (real pixels) divided by
//       the scale that fits the reference into it, so the short side matches the reference and
//       the long side grows, and the canvas scaling of the screens does the rest
// - [x] mouse (left button) and touch (first finger) as pointer down / move / up
// - [x] keys: Escape (the back key), Enter, Space, Backspace, Tab, arrows
// - [x] text entry through SDL text input, switched on while an input field has focus
// - [x] portrait and landscape: the window turns (its sides and the reference swap) when the
//       app asks for the other orientation, as a phone's screen turns for the table
// - [x] closing the window asks the application to quit
// - [ ] more than one pointer at a time (the engine's input takes one)
// Thread safety: main thread only (SDL video is not thread safe).
class DesktopWindow {
 public:
  struct Options {
    std::string title = "Tavrel Paplu";
    int width = 540;  // window size in screen points
    int height = 960;
    bool softwareRenderer = false;
    bool vsync = false;
    float referenceWidth = 1080.0f;  // the layout size the screens are made for
    float referenceHeight = 1920.0f;
  };

  // Opens the window; throws std::runtime_error when there is no display or SDL fails.
  explicit DesktopWindow(const Options& options);
  DesktopWindow(const DesktopWindow&) = delete;  // owns the window
  DesktopWindow& operator=(const DesktopWindow&) = delete;
  ~DesktopWindow();

  // Size of the drawable area in pixels.
  [[nodiscard]] int pixelWidth() const;
  [[nodiscard]] int pixelHeight() const;
  // Pixels per screen unit (the world's screen size is the drawable size divided by it).
  [[nodiscard]] float uiScale() const;
  // "software (window surface)", or the name of SDL's renderer in use.
  [[nodiscard]] std::string rendererName() const;

  // Turns the window to landscape (or back to portrait) unless it already has that shape;
  // the world's screen follows at the next pumpEvents.
  void setLandscape(bool landscape);

  // Handles every waiting event: input into `pointer` and `keys`, the world's screen size
  // kept to the drawable size, text input switched with the focus, close as quit.
  void pumpEvents(World& world, PointerInput& pointer, KeyInput& keys);
  // Shows `frame` (its size should be the drawable size; it is stretched otherwise).
  void present(const PixelSurface& frame);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tp::engine
