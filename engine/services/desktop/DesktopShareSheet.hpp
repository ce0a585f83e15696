#pragma once

#include "engine/services/ShareSheet.hpp"

namespace tp::engine {

class Clipboard;

// A desktop has no share sheet: the text goes to the clipboard, for the player to paste into
// whatever app they share with (a target app is only a phone's choice, so it is not used).
// Thread safety: main thread only.
class DesktopShareSheet final : public ShareSheet {
 public:
  explicit DesktopShareSheet(Clipboard& clipboard) : clipboard_(clipboard) {}
  bool share(const std::string& text, const std::string& targetPackage) override;

 private:
  Clipboard& clipboard_;
};

}  // namespace tp::engine
