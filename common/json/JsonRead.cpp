/*
 * Holds the non-template half of the decoder: key lookup, number conversion with range checks,
 * error texts and the call into Boost.JSON's parser. The read templates pass in a parsed value
 * together with the key path that led to it. A refusal goes through fail, whose DecodeError ends
 * the whole decode. No helper keeps state between calls.
 */
#include "common/json/JsonRecord.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cmath>
#include <strings.h>

namespace tp::json::detail {

namespace {

std::string_view kindName(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null:
      return "null";
    case boost::json::kind::bool_:
      return "a flag";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
      return "a number";
    case boost::json::kind::string:
      return "a text";
    case boost::json::kind::array:
      return "a list";
    case boost::json::kind::object:
      return "an object";
  }
  return "a value";
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// The exact lookup runs first, so with IgnoreCase a key spelled like the field wins over one that
// differs in case. Among several that differ only in case, the first in the object's order is
// taken. The pointer refers into the object and lives no longer than it.
const boost::json::value* findKey(const boost::json::object& object, std::string_view name, KeyMatch match) {
  if (auto it = object.find(name); it != object.end()) return &it->value();
  if (match == KeyMatch::IgnoreCase) {
    for (const auto& [key, value] : object) {
      if (equalsIgnoreCase(key, name)) return &value;
    }
  }
  return nullptr;
}

// An empty path means the outermost value itself was of the wrong kind. Otherwise the text reads
// like "players.2: expected an object, got a list".
void fail(std::string_view path, std::string_view expected, const boost::json::value& got) {
  std::string message(path.empty() ? std::string_view("(top)") : path);
  message.append(": expected ").append(expected).append(", got ").append(kindName(got));
  throw DecodeError(message);
}

std::string joinPath(std::string_view path, std::string_view key) {
  if (path.empty()) return std::string(key);
  std::string joined(path);
  joined.push_back('.');
  joined.append(key);
  return joined;
}

std::string numberText(const boost::json::value& v) {
  if (v.is_bool()) return v.get_bool() ? "true" : "false";
  if (v.is_double()) {
    std::string out;
    JsonWriter(out).number(v.get_double());
    // The writer ends whole doubles in ".0", which is dropped here: 100000.0 becomes "100000",
    // while "2.5" and "1e+20" stay as they are.
    if (out.size() > 2 && out.ends_with(".0")) out.resize(out.size() - 2);
    return out;
  }
  return boost::json::serialize(v);
}

// The caller passes its field type's limits as lo and hi. For an 8-bit field, 300 gets through the
// int64 branch and is refused by the last check.
std::int64_t readSigned(const boost::json::value& v, std::string_view path, std::int64_t lo, std::int64_t hi) {
  std::int64_t result = 0;
  if (v.is_int64()) {
    result = v.get_int64();
  } else if (v.is_uint64()) {
    // Compared as unsigned before the cast, because a value above the signed range would turn
    // negative in it.
    if (v.get_uint64() > static_cast<std::uint64_t>(hi)) fail(path, "a whole number in range", v);
    result = static_cast<std::int64_t>(v.get_uint64());
  } else if (v.is_double()) {
    const double d = v.get_double();
    // A double counts as whole when floor leaves it unchanged, so 3.0 is accepted and 3.5 refused.
    if (d != std::floor(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
      fail(path, "a whole number", v);
    result = static_cast<std::int64_t>(d);
  } else {
    fail(path, "a whole number", v);
  }
  if (result < lo || result > hi) fail(path, "a whole number in range", v);
  return result;
}

std::uint64_t readUnsigned(const boost::json::value& v, std::string_view path, std::uint64_t hi) {
  if (v.is_int64() && v.get_int64() >= 0 && static_cast<std::uint64_t>(v.get_int64()) <= hi)
    return static_cast<std::uint64_t>(v.get_int64());
  if (v.is_uint64() && v.get_uint64() <= hi) return v.get_uint64();
  if (v.is_double()) {
    const double d = v.get_double();
    if (d == std::floor(d) && d >= 0 && d <= static_cast<double>(hi)) return static_cast<std::uint64_t>(d);
  }
  // Negative, fractional, too large and non-numeric values all fall through to this one message.
  fail(path, "a whole number not below 0", v);
}

double readDouble(const boost::json::value& v, std::string_view path) {
  if (v.is_number()) return v.to_number<double>();
  fail(path, "a number", v);
}

boost::json::value parseText(std::string_view text) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(text, ec);
  // Rethrown as DecodeError so that syntax errors and wrong field kinds reach callers by the same
  // route.
  if (ec) throw DecodeError("not JSON: " + ec.message());
  return v;
}

}  // namespace tp::json::detail
