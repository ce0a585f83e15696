#pragma once
// Appends compact JSON text to a string, one token at a time. The record encoder drives
// it; nothing else needs it. Doubles are written in their shortest round-trip form in plain
// digits (an exponent only below 1e-6 or from 1e15 up), with ".0" kept on whole numbers so a
// double stays a double on the other side.

#include <boost/json/fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace tp::json {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view name);
  void string(std::string_view text);
  void integer(std::int64_t value);
  void unsignedInteger(std::uint64_t value);
  void number(double value);
  void boolean(bool value);
  void null();
  void value(const boost::json::value& value);  // a parsed value, written as it stands

 private:
  void separate();

  std::string& out_;
  bool needComma_ = false;
};

// Appends `text` as a quoted JSON string (quotes, backslashes and control characters escaped).
void appendQuoted(std::string& out, std::string_view text);

}  // namespace tp::json
