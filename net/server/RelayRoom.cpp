#include "net/server/RelayRoom.hpp"

#include "net/server/Room.hpp"
#include "net/shared/NetLog.hpp"

#include <boost/json.hpp>

namespace Corvane {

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
  parsed.as_object()["ConnectionId"] = sender;
  return boost::json::serialize(parsed);
}

}  // namespace Corvane
