#pragma once
// The value helpers the whole client shares: reading amounts and counts that arrive as
// text, writing amounts for display, records to JSON text and back, a list as a log text,
// the avatar choice and a card code's suit. Numbers use "." as the decimal point and ","
// as the group separator whatever the device's language.
//
// The plain readers (ToDouble, ToInt, FromJson) throw on text they cannot read
// (std::invalid_argument, or std::out_of_range for a number too large) and leave the
// handling to the caller. Stored values read through ToDoubleOrZero / ToIntOrZero, which
// log the failure and read 0 instead.
// Thread safety: no state; every function may be called from any thread.

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/json/JsonRecord.hpp"

namespace Velmora {

class ValueExtensions {
 public:
  ValueExtensions() = delete;

  static constexpr std::string_view kNullObject = "NULL OBJECT";

  // Amount text: "" is 0; a suffix K, M, B or T multiplies (1.5K is 1500); "free" in any
  // letter case reads as 0; "," group separators are accepted. Rounded to 2 decimals,
  // halves to the even neighbour.
  [[nodiscard]] static double ToDouble(std::string_view text);
  // Count or time text: "" is 0; "5 min" is 300 (seconds); a suffix K, M, B or T appends
  // zeros ("2.5K" is 2500); "free" is 0; anything else is a plain whole number.
  [[nodiscard]] static int ToInt(std::string_view text);
  // As ToDouble / ToInt, for values read back from storage: text that does not read is
  // logged and reads as 0.
  [[nodiscard]] static double ToDoubleOrZero(std::string_view text);
  [[nodiscard]] static int ToIntOrZero(std::string_view text);

  // Rounded to 2 decimals, halves to even; values of 1e16 or more are returned as they are.
  [[nodiscard]] static double RoundOff(double value);
  // Display text of an amount: two decimals and "," between groups of three digits
  // (1234567.5 is "1,234,567.50"). No size suffix is ever written.
  [[nodiscard]] static std::string ToKMBTFormat(double value);
  [[nodiscard]] static std::string ToKMBTFormat(std::string_view text);

  // JSON text of a record (compact); "NULL OBJECT" when there is no object.
  template <class T>
    requires(!std::is_pointer_v<T>)
  [[nodiscard]] static std::string ToJson(const T& value) { return tp::json::toJson(value); }
  template <class T>
  [[nodiscard]] static std::string ToJson(const T* value) {
    return value ? tp::json::toJson(*value) : std::string(kNullObject);
  }
  template <class T>
  [[nodiscard]] static std::string ToJson(const std::shared_ptr<T>& value) {
    return ToJson(static_cast<const T*>(value.get()));
  }
  template <class T>
  [[nodiscard]] static std::string ToJson(const std::optional<T>& value) {
    return value ? tp::json::toJson(*value) : std::string(kNullObject);
  }

  // A new T read from JSON text; throws std::invalid_argument naming the problem.
  template <class T>
  [[nodiscard]] static T FromJson(std::string_view text) {
    std::string error;
    auto value = tp::json::fromJson<T>(text, &error);
    if (!value) throw std::invalid_argument(error);
    return std::move(*value);
  }

  // Each element's text followed by " ,"; an absent element adds only the " ,".
  template <class T>
  [[nodiscard]] static std::string PrintList(const std::vector<T>& list) {
    std::string out;
    for (const auto& item : list) {
      appendText(out, item);
      out += " ,";
    }
    return out;
  }

  // Whether some element of `array` equals `item`.
  template <class Range, class T>
  [[nodiscard]] static bool Contains(const Range& array, const T& item) {
    return std::find(std::begin(array), std::end(array), item) != std::end(array);
  }

  // Index into the ordered avatar images (`imageCount` of them, the last one the generic
  // avatar) for a player's `avtarIndex`; nothing when there are no images.
  [[nodiscard]] static std::optional<int> GetProfilePicture(int avtarIndex, bool isBot, int imageCount);

  // The suit character of a card code (its last character). Shorter text is logged and
  // returned unchanged.
  [[nodiscard]] static std::string CardSuit(std::string_view code);

 private:
  template <class T>
  static void appendText(std::string& out, const T& item) {
    if constexpr (std::is_same_v<T, bool>) {
      out += item ? "True" : "False";
    } else if constexpr (std::is_arithmetic_v<T>) {
      char buffer[64];
      auto result = std::to_chars(buffer, buffer + sizeof buffer, item);
      out.append(buffer, result.ptr);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      if constexpr (std::is_pointer_v<T>) {
        if (item == nullptr) return;
      }
      out += std::string_view(item);
    } else if constexpr (requires {
                           item.has_value();
                           *item;
                         }) {
      if (item.has_value()) appendText(out, *item);
    } else if constexpr (requires {
                           item == nullptr;
                           *item;
                         }) {
      if (item != nullptr) appendText(out, *item);
    } else {
      static_assert(sizeof(T) == 0, "PrintList takes numbers, flags, texts, optionals and pointers to them");
    }
  }
};

}  // namespace Velmora
