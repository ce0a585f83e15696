#pragma once
// Clip lookup shared by the feedback service and the table's sound player.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::detail {

// Clip names are compared without regard to letter case.
inline bool sameClipName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Index of the first clip named `name`; clips.size() when none is.
inline std::size_t clipIndex(const std::vector<std::string>& clips, std::string_view name) {
  const auto it =
      std::find_if(clips.begin(), clips.end(), [name](const std::string& c) { return sameClipName(c, name); });
  return static_cast<std::size_t>(it - clips.begin());
}

}  // namespace Velmora::detail
