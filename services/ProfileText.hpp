#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Velmora::ProfileText {

// The checks of the profile form, on trimmed texts, in the order the player reads them: the
// first refusal, or "" when the details are good.
[[nodiscard]] std::string CheckDetails(std::string_view name, std::string_view address, std::string_view email);
// The e-mail address pattern (letter case ignored, whole text).
[[nodiscard]] bool IsEmailId(std::string_view email);
[[nodiscard]] std::string Trim(std::string_view text);
// Length in characters (UTF-8 code points), not bytes.
[[nodiscard]] std::size_t CharacterCount(std::string_view text);
// A number in plain decimal, as short as it reads back (1234.5, 50).
[[nodiscard]] std::string PlainNumber(double value);

// The states and union territories a player picks from, in their listed order.
[[nodiscard]] const std::vector<std::string>& States();

}  // namespace Velmora::ProfileText
