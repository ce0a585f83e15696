#pragma once

#include "engine/services/ImagePicker.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tp::engine {

// The desktop's file chooser (zenity) for pictures. The chooser is modal, like a desktop
// program's open dialog; the answer is handed to the caller on the next poll(). A file that
// does not read as a picture counts as a cancel, and so does every pick on a desktop without
// the chooser.
// Thread safety: main thread only.
class DesktopImagePicker final : public ImagePicker {
 public:
  void pickImage(const std::string& mimeType, Result done) override;
  // Delivers the answers of finished picks.
  void poll();

 private:
  std::vector<std::pair<Result, std::optional<std::string>>> answers_;
};

}  // namespace tp::engine
