#pragma once
// The one generic layer between records and JSON text. A record is a struct described
// once with BOOST_DESCRIBE_STRUCT; these templates write every described field in declared
// order (base fields first) and read fields back by name. Supported field types: bool,
// integers, doubles, enums (as integers), std::string, std::vector, std::optional,
// std::map<std::string, T>, boost::json::value (kept as parsed) and nested records.
//
// Reading: unknown keys are ignored; a missing or null key leaves the field at its
// default; a number or flag read into a text field becomes its text. Anything else of the
// wrong kind fails the whole decode with a message naming the key path.
// Thread safety: pure functions, callable from any thread.

#include "common/json/detail/RecordCodec.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tp::json {

// Appends the JSON text of `value` to `out` (no indentation).
template <class T>
void appendJson(std::string& out, const T& value) {
  JsonWriter w(out);
  detail::write(w, value);
}

// The JSON text of `value`.
template <class T>
[[nodiscard]] std::string toJson(const T& value) {
  std::string out;
  appendJson(out, value);
  return out;
}

// Reads a parsed value into a new T. On failure returns nothing and, when `error` is
// given, stores a message naming the key path ("players.2.avtarIndex: expected ...").
template <class T>
[[nodiscard]] std::optional<T> fromValue(const boost::json::value& value, std::string* error = nullptr) {
  try {
    T out{};
    detail::read(value, out, "");
    return out;
  } catch (const DecodeError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

// Parses `text` and reads it into a new T; failures as in fromValue.
template <class T>
[[nodiscard]] std::optional<T> fromJson(std::string_view text, std::string* error = nullptr) {
  try {
    return fromValue<T>(detail::parseText(text), error);
  } catch (const DecodeError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace tp::json
