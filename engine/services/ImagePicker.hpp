#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tp::engine {

// The device gallery's image picker.
// Thread safety: main thread only.
class ImagePicker {
 public:
  using Result = std::function<void(std::optional<std::string> path)>;
  virtual ~ImagePicker() = default;
  // Opens the picker for `mimeType` (e.g. "image/*"); `done` gets the chosen file's path, or
  // nothing when the player cancels. It is called later, on the main thread.
  virtual void pickImage(const std::string& mimeType, Result done) = 0;
};

}  // namespace tp::engine
