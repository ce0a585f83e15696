/*
 * Turns a sequence of calls into compact JSON text appended to the caller's string. Every token
 * first passes through separate(), which decides from a single flag whether a comma is due.
 * Callers must pair begin and end calls and give each key exactly one value, since nothing here
 * checks the order. Existing content of the string is kept.
 */
#include "common/json/JsonWriter.hpp"

#include <boost/json/value.hpp>

#include <charconv>
#include <cmath>

namespace tp::json {

// Plain characters are copied in runs, not one by one. For a"b the quote at index 1 flushes the
// run "a", writes the escape and moves runStart to 2, and the tail "b" is appended after the loop.
void appendQuoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative where char is signed,
    // and would be taken for control characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(runStart, i - runStart));
    runStart = i + 1;
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      default:
        out.append("\\u00");
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  out.append(text.substr(runStart));
  out.push_back('"');
}

// Writes the comma owed by the previous item, then notes that the item about to be written will
// owe one. In [2,3] the 2 finds the flag cleared by beginArray, and the 3 finds it set.
void JsonWriter::separate() {
  if (needComma_) out_.push_back(',');
  needComma_ = true;
}

void JsonWriter::beginObject() {
  separate();
  out_.push_back('{');
  needComma_ = false;
}

// One flag serves any depth: once a nested object closes, its parent holds at least one item, so
// the next one needs a comma.
void JsonWriter::endObject() {
  out_.push_back('}');
  needComma_ = true;
}

void JsonWriter::beginArray() {
  separate();
  out_.push_back('[');
  needComma_ = false;
}

void JsonWriter::endArray() {
  out_.push_back(']');
  needComma_ = true;
}

void JsonWriter::key(std::string_view name) {
  separate();
  appendQuoted(out_, name);
  out_.push_back(':');
  // Cleared so that the value after the colon gets no comma; writing that value sets the flag
  // again.
  needComma_ = false;
}

void JsonWriter::string(std::string_view text) {
  separate();
  appendQuoted(out_, text);
}

void JsonWriter::integer(std::int64_t value) {
  separate();
  // The longest 64-bit integers take 20 characters, sign included, so to_chars cannot run out of
  // room.
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out_.append(buf, end);
}

void JsonWriter::unsignedInteger(std::uint64_t value) {
  separate();
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out_.append(buf, end);
}

void JsonWriter::number(double value) {
  separate();
  if (!std::isfinite(value)) {  // JSON has no NaN or infinity
    out_.append("null");
    return;
  }
  char buf[64];
  // Plain digits across the range amounts and scores live in (the shortest form would write
  // 100000 as "1e+05", which readers of decimal text refuse); an exponent only beyond it.
  const double magnitude = std::fabs(value);
  // Zero is named separately because it fails the lower bound. 0.5 and 100000 come out in plain
  // digits, 1e15 as "1e+15".
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
  auto end = plain ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed).ptr
                   : std::to_chars(buf, buf + sizeof buf, value).ptr;
  std::string_view text(buf, static_cast<std::size_t>(end - buf));
  out_.append(text);
  // Added only when neither a point nor an exponent marks the text as a double: "100000" becomes
  // "100000.0", "1e+15" stays.
  if (text.find_first_of(".eE") == std::string_view::npos) out_.append(".0");
}

void JsonWriter::boolean(bool value) {
  separate();
  out_.append(value ? "true" : "false");
}

void JsonWriter::null() {
  separate();
  out_.append("null");
}

// Recurses through lists and objects using the same token calls, so a parsed value can stand
// wherever a field value can.
void JsonWriter::value(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null:
      null();
      break;
    case boost::json::kind::bool_:
      boolean(v.get_bool());
      break;
    case boost::json::kind::int64:
      integer(v.get_int64());
      break;
    case boost::json::kind::uint64:
      unsignedInteger(v.get_uint64());
      break;
    case boost::json::kind::double_:
      number(v.get_double());
      break;
    case boost::json::kind::string:
      string(v.get_string());
      break;
    case boost::json::kind::array:
      beginArray();
      for (const auto& item : v.get_array()) value(item);
      endArray();
      break;
    case boost::json::kind::object:
      beginObject();
      for (const auto& [k, item] : v.get_object()) {
        key(k);
        value(item);
      }
      endObject();
      break;
  }
}

}  // namespace tp::json
