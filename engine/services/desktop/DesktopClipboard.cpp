/*
 * Keeps every text set here in the process as well, as the fallback when SDL's clipboard is
 * unavailable or holds no text.
 */
#include "engine/services/desktop/DesktopClipboard.hpp"

#include <SDL.h>

namespace tp::engine {

void DesktopClipboard::setText(const std::string& text) {
  local_ = text;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_SetClipboardText(text.c_str());
}

std::string DesktopClipboard::text() const {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() == SDL_FALSE) return local_;
  char* shared = SDL_GetClipboardText();
  std::string copy = shared != nullptr ? shared : local_;
  // SDL allocated this string, so it is freed here, after the copy.
  SDL_free(shared);
  return copy;
}

}  // namespace tp::engine
