#include "net/server/RelayRoom.hpp"

#include "net/server/Room.hpp"
#include "net/shared/NetLog.hpp"

#include <boost/json.hpp>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

namespace Corvane {

namespace {

constexpr std::string_view kStampKey = "ConnectionId";

// Where a string that starts at json[at] (its opening quote) ends: one past its closing quote,
// the first quote behind an even run of backslashes.
std::size_t stringEnd(std::string_view json, std::size_t at) {
  for (std::size_t from = at + 1; from < json.size();) {
    const void* quote = std::memchr(json.data() + from, '"', json.size() - from);
    if (quote == nullptr) break;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(quote) - json.data());
    std::size_t escapes = 0;
    while (end - escapes > at + 1 && json[end - escapes - 1] == '\\') ++escapes;
    if (escapes % 2 == 0) return end + 1;
    from = end + 1;
  }
  return json.size();
}

// Where a value that starts at json[at] ends: one past its last character.
std::size_t valueEnd(std::string_view json, std::size_t at) {
  if (json[at] == '"') return stringEnd(json, at);
  int depth = 0;
  for (std::size_t i = at; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') {
      i = stringEnd(json, i) - 1;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return i;  // the end of the enclosing object
      if (--depth == 0) return i + 1;
    } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      return i;
    }
  }
  return json.size();
}

std::size_t skipSpace(std::string_view json, std::size_t at) {
  while (at < json.size() && (json[at] == ' ' || json[at] == '\t' || json[at] == '\n' || json[at] == '\r')) ++at;
  return at;
}

// Where the stamp goes in `json`, the text of a JSON object the parser took whole.
struct StampPlace {
  std::size_t begin = 0;  // the value to replace, or where the new member goes
  std::size_t end = 0;
  bool newMember = false;  // no such member yet: ",\"ConnectionId\":..." (or without the comma) goes at begin
  bool firstMember = false;
};

// Nothing when the text cannot be stamped in place: a top-level key written with escapes
// (it may name the stamp's key), or the key more than once. The whole object is then
// written out again from its parsed value.
std::optional<StampPlace> stampPlace(std::string_view json) {
  std::size_t i = skipSpace(json, 0);
  if (i >= json.size() || json[i] != '{') return std::nullopt;
  std::optional<StampPlace> found;
  bool any = false;
  i = skipSpace(json, i + 1);
  while (i < json.size() && json[i] == '"') {
    const std::size_t keyEnd = stringEnd(json, i);
    const std::string_view key = json.substr(i + 1, keyEnd - i - 2);
    if (key.find('\\') != std::string_view::npos) return std::nullopt;
    const std::size_t value = skipSpace(json, skipSpace(json, keyEnd) + 1);  // past the ':'
    if (value >= json.size()) return std::nullopt;
    const std::size_t end = valueEnd(json, value);
    if (key == kStampKey) {
      if (found) return std::nullopt;
      found = StampPlace{value, end, false, false};
    }
    any = true;
    i = skipSpace(json, end);
    if (i < json.size() && json[i] == ',') i = skipSpace(json, i + 1);
  }
  if (i >= json.size() || json[i] != '}') return std::nullopt;
  if (found) return found;
  return StampPlace{i, i, true, !any};
}

// The sender as a JSON string; ids are plain text, so the escaping writer is seldom needed.
void appendQuoted(std::string& out, const std::string& text) {
  for (const char c : text) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
      out += boost::json::serialize(boost::json::string_view(text));
      return;
    }
  }
  out += '"';
  out += text;
  out += '"';
}

}  // namespace

void RelayRoom::OnRoomCreated(game_server::Room& room) {
  room_ = &room;
  room.SetUnhandledListener([this](const std::string&, const std::string& rawJson) {
    if (room_ == nullptr) return;
    boost::json::value* parsed = room_->MessageValue();
    room_->SendDataToAll(parsed != nullptr ? Stamped(*parsed, rawJson, room_->MessageSender())
                                           : Stamped(rawJson, room_->MessageSender()));
  });
}

std::string RelayRoom::Stamped(const std::string& rawJson, const std::string& sender) {
  boost::system::error_code ec;
  boost::json::value value = boost::json::parse(rawJson, ec);
  if (ec) return rawJson;
  return Stamped(value, rawJson, sender);
}

std::string RelayRoom::Stamped(boost::json::value& parsed, const std::string& rawJson, const std::string& sender) {
  if (!parsed.is_object()) return rawJson;
  // The text as it came, with the one value set in place: no second pass over the rest.
  if (const auto place = stampPlace(rawJson)) {
    std::string out;
    out.reserve(rawJson.size() + kStampKey.size() + sender.size() + 8);
    out.append(rawJson, 0, place->begin);
    if (place->newMember) {
      if (!place->firstMember) out += ',';
      out += '"';
      out += kStampKey;
      out += "\":";
    }
    appendQuoted(out, sender);
    out.append(rawJson, place->end);
    return out;
  }
  parsed.as_object()[kStampKey] = sender;
  return boost::json::serialize(parsed);
}

}  // namespace Corvane
