/*
 * Text helpers for the player's profile, free of any state but two tables built on first use.
 * CheckDetails is the entry for the form and leans on CharacterCount and IsEmailId; it does not
 * trim, so callers pass texts through Trim first. PlainNumber and States serve display and choice
 * lists.
 */
#include "services/ProfileText.hpp"

#include <array>
#include <charconv>
#include <regex>

namespace Velmora::ProfileText {

std::string Trim(std::string_view text) {
  // A fixed set of six ASCII blanks, independent of the locale. Bytes of multi-byte UTF-8
  // characters never match, so trimming cannot cut one apart. A text of blanks only becomes "".
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Continuation bytes have the top bits 10. The rupee sign is E2 82 B9: the first byte masks to
    // C0 and counts, the other two mask to 80 and do not, giving 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;  // not a continuation byte
  }
  return count;
}

bool IsEmailId(std::string_view email) {
  static const std::regex pattern(
      R"((?:[a-z0-9!#$%&'*+/=?^_\x60{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_\x60{|}~-]+)*@(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?))",
      std::regex::ECMAScript | std::regex::icase);
  return std::regex_match(email.begin(), email.end(), pattern);
}

std::string CheckDetails(std::string_view name, std::string_view address, std::string_view email) {
  if (name.empty()) return "Name cannot be empty.";
  // Both limits are inclusive: a name of 10 characters and an address of 20 pass, 11 and 19 are
  // refused. An empty address falls under the length check.
  if (CharacterCount(name) > 10) return "Name cannot exceed 10 characters.";
  if (CharacterCount(address) < 20) return "Address should have at least 20 characters.";
  // The pattern would refuse an empty address too; testing it first gives the player the more
  // fitting message.
  if (email.empty()) return "Email Id cannot be empty.";
  if (!IsEmailId(email)) return "Invalid Email Id.";
  return {};
}

std::string PlainNumber(double value) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // to_chars writes no terminating zero, so the string is cut at the returned end. A failed
  // conversion yields "0".
  return error == std::errc() ? std::string(buffer.data(), end) : std::string("0");
}

const std::vector<std::string>& States() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid. The list is not in sorted order (Uttarakhand stands before Uttar Pradesh), so it cannot
  // be searched by bisection.
  static const std::vector<std::string> states = {"Andhra Pradesh",
                                                  "Arunachal Pradesh",
                                                  "Assam",
                                                  "Bihar",
                                                  "Chhattisgarh",
                                                  "Goa",
                                                  "Gujarat",
                                                  "Haryana",
                                                  "Himachal Pradesh",
                                                  "Jammu and Kashmir",
                                                  "Jharkhand",
                                                  "Karnataka",
                                                  "Kerala",
                                                  "Madhya Pradesh",
                                                  "Maharashtra",
                                                  "Manipur",
                                                  "Meghalaya",
                                                  "Mizoram",
                                                  "Nagaland",
                                                  "Odisha",
                                                  "Punjab",
                                                  "Rajasthan",
                                                  "Sikkim",
                                                  "Tamil Nadu",
                                                  "Telangana",
                                                  "Tripura",
                                                  "Uttarakhand",
                                                  "Uttar Pradesh",
                                                  "West Bengal",
                                                  "Andaman and Nicobar Islands",
                                                  "Chandigarh",
                                                  "Dadra and Nagar Haveli",
                                                  "Daman and Diu",
                                                  "Delhi",
                                                  "Lakshadweep",
                                                  "Puducherry"};
  return states;
}

}  // namespace Velmora::ProfileText
