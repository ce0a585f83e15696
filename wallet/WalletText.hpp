#pragma once

#include <string>
#include <string_view>

namespace Velmora::WalletText {

// Empty or white space only.
[[nodiscard]] bool IsBlank(std::string_view text);
// The profile's balance as the panels show it (two decimals, "," grouping).
[[nodiscard]] std::string ProfileBalance();

}  // namespace Velmora::WalletText
