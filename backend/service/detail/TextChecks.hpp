#pragma once
// The checks the back end applies to text the player typed, as the client's screens do.
// Thread safety: pure functions.

#include <string>
#include <string_view>

namespace tp::backend::text {

// Without leading and trailing blanks (spaces, tabs, line breaks).
[[nodiscard]] std::string trim(std::string_view text);
[[nodiscard]] std::string upper(std::string_view text);
// Unicode code points of UTF-8 text (continuation bytes are not counted).
[[nodiscard]] std::size_t codePoints(std::string_view text);
[[nodiscard]] bool hasControlCharacters(std::string_view text);
[[nodiscard]] bool allDigits(std::string_view text);
// An e-mail address as the profile screen accepts it: dot-atoms of the allowed characters,
// '@', two or more domain labels of letters, digits and inner hyphens; at most 254 characters.
[[nodiscard]] bool isEmailAddress(std::string_view text);
// Every character of `text` is a letter, a digit or one of `extra`.
[[nodiscard]] bool onlyAlnumAnd(std::string_view text, std::string_view extra);

}  // namespace tp::backend::text
