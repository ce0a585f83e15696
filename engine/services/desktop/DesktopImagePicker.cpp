/*
 * Runs the file chooser, reduces its output to a picture's path or nothing, and queues that answer
 * with its callback until poll() delivers it.
 */
#include "engine/services/desktop/DesktopImagePicker.hpp"

#include "engine/services/desktop/ImageFile.hpp"
#include "engine/services/desktop/detail/DesktopProcess.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>

namespace tp::engine {

void DesktopImagePicker::pickImage(const std::string&, Result done) {
  std::optional<std::string> chosen = detail::runForOutput(
      {"zenity", "--file-selection", "--title=Choose a picture", "--file-filter=Pictures | *.png *.jpg *.jpeg *.webp"});
  if (chosen) {
    while (!chosen->empty() && (chosen->back() == '\n' || chosen->back() == '\r')) chosen->pop_back();
    // With an error code, a failed file lookup counts as "not a file" instead of throwing.
    std::error_code error;
    if (chosen->empty() || !std::filesystem::is_regular_file(*chosen, error)) {
      chosen.reset();
    } else if (!loadImageFile(*chosen)) {
      spdlog::warn("image picker: the chosen file is not a picture");
      chosen.reset();
    }
  }
  answers_.emplace_back(std::move(done), std::move(chosen));
}

void DesktopImagePicker::poll() {
  // The queue is emptied before the callbacks run, so one that picks again adds to answers_
  // without disturbing this loop.
  auto ready = std::move(answers_);
  answers_.clear();
  for (auto& [done, path] : ready) {
    if (done) done(path);
  }
}

}  // namespace tp::engine
