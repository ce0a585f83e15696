/*
 * Connects an SDL window to the engine: input and size changes go in through pumpEvents(),
 * finished frames come out through present(). Impl owns the SDL objects and converts between
 * window points, pixels and the screen units the world uses. Frames take one of two paths, chosen
 * in the constructor: an SDL renderer with a streaming texture, or, when renderer is null, the
 * window's own surface. setLandscape() changes only the window and the reference size; the next
 * pumpEvents() tells the world.
 */
#include "engine/services/desktop/DesktopWindow.hpp"

#include "engine/input/KeyInput.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/InputField.hpp"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <stdexcept>

namespace tp::engine {
namespace {

// Keys outside this list give nothing and are dropped; typed characters reach the engine as text
// input events instead.
std::optional<Key> engineKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    default:
      return std::nullopt;
  }
}

bool inputFieldFocused(World& world) {
  GameObject* selected = world.selected();
  auto* field = selected != nullptr ? selected->getComponent<InputField>() : nullptr;
  return field != nullptr && field->isFocused();
}

}  // namespace

struct DesktopWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0;
  int textureHeight = 0;
  // The last text input state asked of SDL, so that pumpEvents() calls it only on a change.
  bool textInput = false;
  // The size in screen units that must fit in the window; both sides are at least 1, as uiScale()
  // divides by them.
  Vec2 reference;
  // The finger that currently drives the pointer; other fingers are ignored until it lifts.
  std::optional<SDL_FingerID> finger;

  // The texture belongs to the renderer and the renderer to the window, so they are released in
  // that order, before the video subsystem.
  ~Impl() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  [[nodiscard]] Vec2 drawableSize() const {
    int w = 0;
    int h = 0;
    if (renderer != nullptr) {
      SDL_GetRendererOutputSize(renderer, &w, &h);
    } else {
      SDL_GetWindowSizeInPixels(window, &w, &h);
    }
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  // Pixels per screen unit, taken from the tighter axis. With a 1080 x 1920 reference, a 540 x
  // 1200 pixel window gives min(0.5, 0.625) = 0.5, so the screen is 1080 x 2400 units and the
  // whole reference fits. A window without area counts as scale 1, which keeps screenSize() from
  // dividing by zero.
  [[nodiscard]] float uiScale() const {
    const Vec2 pixels = drawableSize();
    const float scale = std::min(pixels.x / reference.x, pixels.y / reference.y);
    return scale > 0 ? scale : 1.0f;
  }
  [[nodiscard]] Vec2 screenSize() const {
    const Vec2 pixels = drawableSize();
    const float scale = uiScale();
    return {pixels.x / scale, pixels.y / scale};
  }
  // A window point (top-left origin) as a screen position (bottom-left origin, screen units).
  [[nodiscard]] Vec2 toScreen(float windowX, float windowY) const {
    // Mouse events come in window points, which differ from pixels on a high-DPI display, so this
    // scales by the window size and not by drawableSize(). In a 270 x 600 point window with a 1080
    // x 2400 screen, the point (135, 150) becomes (540, 2400 - 600) = (540, 1800).
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const Vec2 screen = screenSize();
    const float sx = w > 0 ? screen.x / static_cast<float>(w) : 1.0f;
    const float sy = h > 0 ? screen.y / static_cast<float>(h) : 1.0f;
    return {windowX * sx, screen.y - windowY * sy};
  }
  // SDL gives touch positions as fractions of the window, so no window size is needed: (0.5, 0.25)
  // on a 1080 x 2400 screen is (540, 1800).
  [[nodiscard]] Vec2 fingerToScreen(float normalX, float normalY) const {
    const Vec2 screen = screenSize();
    return {normalX * screen.x, screen.y - normalY * screen.y};
  }
};

DesktopWindow::DesktopWindow(const Options& options) : impl_(std::make_unique<Impl>()) {
  impl_->reference = {std::max(1.0f, options.referenceWidth), std::max(1.0f, options.referenceHeight)};
  // Touch arrives as touch only: no made-up mouse events for it, and the reverse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (options.softwareRenderer) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // The window's own surface without a GL texture behind it: on X11, SDL would otherwise
    // load the GL driver just to ask whether it renders directly (tens of MB resident).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  }
  // When no display answers, SDL falls back to a driver whose windows exist only in memory;
  // a program asked for a window says so instead of running unseen. SDL_VIDEODRIVER naming
  // such a driver on purpose still gets it.
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    const char* display = SDL_getenv("DISPLAY");
    throw std::runtime_error(
        "cannot open a window: no display answered (DISPLAY=" + std::string(display != nullptr ? display : "") + ")");
  }
  impl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                   options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (impl_->window == nullptr) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  // A failed hardware renderer is not an error: renderer stays null and the surface path below
  // takes over. Vsync applies only to the hardware renderer.
  if (!options.softwareRenderer) {
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED | vsync);
  }
  // Without a hardware renderer the frames go straight into the window's own surface: one
  // copy, where SDL's software renderer would make two.
  if (impl_->renderer == nullptr && SDL_GetWindowSurface(impl_->window) == nullptr) {
    // Last resort, when the window has no usable surface either.
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (impl_->renderer == nullptr)
      throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
  }
  // SDL may begin with text input on; stopping it matches textInput's initial false.
  SDL_StopTextInput();
  spdlog::info("window: {} x {} pixels, renderer {}", pixelWidth(), pixelHeight(), rendererName());
}

DesktopWindow::~DesktopWindow() = default;

int DesktopWindow::pixelWidth() const { return static_cast<int>(impl_->drawableSize().x); }
int DesktopWindow::pixelHeight() const { return static_cast<int>(impl_->drawableSize().y); }
float DesktopWindow::uiScale() const { return impl_->uiScale(); }

std::string DesktopWindow::rendererName() const {
  if (impl_->renderer == nullptr) return "software (window surface)";
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(impl_->renderer, &info) != 0) return "unknown";
  return info.name;
}

void DesktopWindow::setLandscape(bool landscape) {
  Vec2& reference = impl_->reference;
  // The reference turns even when the window is already in the right shape, since uiScale() must
  // fit the new layout.
  if ((reference.x > reference.y) != landscape) std::swap(reference.x, reference.y);
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  if ((w > h) == landscape || w == h) return;
  // The window turns about its centre, as a phone does, and stays on its display: turned
  // where it stood, a portrait window's landscape form ran off the screen's right edge.
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(impl_->window, &x, &y);
  SDL_SetWindowSize(impl_->window, h, w);
  // Half the size difference keeps the centre in place. A 540 x 960 window at (100, 50) becomes
  // 960 x 540 at (100 - 210, 50 + 210) = (-110, 260), and on a display starting at (0, 0) the
  // clamp below moves x to 0.
  x += (w - h) / 2;
  y += (h - w) / 2;
  SDL_Rect usable{};
  const int display = SDL_GetWindowDisplayIndex(impl_->window);
  if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
    // The new width is h and the new height is w. The inner max keeps the clamp's upper bound from
    // falling below its lower one when the window is larger than the display; it then sits at the
    // left or top edge.
    x = std::clamp(x, usable.x, std::max(usable.x, usable.x + usable.w - h));
    y = std::clamp(y, usable.y, std::max(usable.y, usable.y + usable.h - w));
  }
  SDL_SetWindowPosition(impl_->window, x, y);
}

void DesktopWindow::pumpEvents(World& world, PointerInput& pointer, KeyInput& keys) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        world.application().quit();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) pointer.down(impl_->toScreen(event.button.x, event.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) pointer.up(impl_->toScreen(event.button.x, event.button.y));
        break;
      case SDL_MOUSEMOTION:
        // Movement counts only while the pointer is pressed, and the mouse cannot drag a pointer
        // that a finger holds.
        if (pointer.pressed() && !impl_->finger) pointer.move(impl_->toScreen(event.motion.x, event.motion.y));
        break;
      case SDL_FINGERDOWN:
        if (!impl_->finger && !pointer.pressed()) {
          impl_->finger = event.tfinger.fingerId;
          pointer.down(impl_->fingerToScreen(event.tfinger.x, event.tfinger.y));
        }
        break;
      case SDL_FINGERMOTION:
        // An empty optional equals no finger id, so this also skips motion when no finger is
        // tracked.
        if (impl_->finger == event.tfinger.fingerId)
          pointer.move(impl_->fingerToScreen(event.tfinger.x, event.tfinger.y));
        break;
      case SDL_FINGERUP:
        if (impl_->finger == event.tfinger.fingerId) {
          impl_->finger.reset();
          pointer.up(impl_->fingerToScreen(event.tfinger.x, event.tfinger.y));
        }
        break;
      case SDL_KEYDOWN:
        // SDL repeats this event while a key is held, and each repeat counts as another press.
        if (auto key = engineKey(event.key.keysym.sym)) keys.press(*key);
        break;
      case SDL_TEXTINPUT:
        keys.typeText(event.text.text);
        break;
      default:
        break;
    }
  }
  // Compared on every pump instead of on resize events, so a reference turned by setLandscape() is
  // noticed too. A window without area leaves the world's last size in place.
  const Vec2 size = impl_->screenSize();
  if (size.x > 0 && size.y > 0 && (size.x != world.screenSize().x || size.y != world.screenSize().y)) {
    world.setScreenSize(size);
  }
  // The on-screen keyboard (or the input method) only while a field takes text.
  const bool wantText = inputFieldFocused(world);
  if (wantText != impl_->textInput) {
    impl_->textInput = wantText;
    if (wantText) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }
}

void DesktopWindow::present(const PixelSurface& frame) {
  if (frame.empty()) return;
  if (impl_->renderer == nullptr) {
    SDL_Surface* surface = SDL_GetWindowSurface(impl_->window);  // renewed by SDL after a resize
    // The surface path copies without scaling, so a frame drawn for the size before a resize is
    // dropped. The texture path below stretches such a frame over the window instead.
    if (surface == nullptr || surface->w != frame.width() || surface->h != frame.height()) return;
    SDL_ConvertPixels(frame.width(), frame.height(), SDL_PIXELFORMAT_ARGB8888, frame.pixels().data(),
                      frame.width() * static_cast<int>(sizeof(Pixel)), surface->format->format, surface->pixels,
                      surface->pitch);
    SDL_UpdateWindowSurface(impl_->window);
    return;
  }
  // The texture is reused until the frame size changes. After a failed creation it stays null, so
  // the next frame tries again.
  if (impl_->texture == nullptr || impl_->textureWidth != frame.width() || impl_->textureHeight != frame.height()) {
    if (impl_->texture != nullptr) SDL_DestroyTexture(impl_->texture);
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       frame.width(), frame.height());
    if (impl_->texture == nullptr) {
      spdlog::error("window: cannot make a {} x {} frame texture: {}", frame.width(), frame.height(), SDL_GetError());
      return;
    }
    impl_->textureWidth = frame.width();
    impl_->textureHeight = frame.height();
  }
  // The pixels are copied into the texture, so the frame need not outlive this call.
  SDL_UpdateTexture(impl_->texture, nullptr, frame.pixels().data(), frame.width() * static_cast<int>(sizeof(Pixel)));
  SDL_RenderClear(impl_->renderer);
  SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
  SDL_RenderPresent(impl_->renderer);
}

}  // namespace tp::engine
