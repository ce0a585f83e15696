#include "net/server/Room.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/Matchmaking_main.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/ServerSend.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerPackets.hpp"

#include <exception>

namespace Corvane {

Room::Room(RoomInfo& info) : info_(info) {}

const std::string& Room::roomId() const { return info_.roomId; }
bool Room::isOpen() const { return info_.isOpen; }
void Room::setIsOpen(bool value) { Matchmaking_main::UpdateRoomStatus(value, info_.roomId); }
const std::map<std::string, std::string>& Room::parameters() const { return info_.parameters; }
const std::vector<std::string>& Room::players() const { return info_.joinedPlayers; }

void Room::LeaveRoom(const std::string& playerId) { info_.LeaveRoom(playerId, true); }

void Room::DestroyRoom() {
  if (info_.roomInstance) {
    try {
      info_.roomInstance->OnDestroyRoom();
    } catch (const std::exception& e) {
      NetLog::Error(std::string("Error in OnDestroyRoom :: ") + e.what());
    }
  }
  Matchmaking_main::RemoveRoom(info_.roomId);
}

void Room::AddResponseListener(const std::string& type, OnServerResponse func) {
  table_.AddResponseListener(type, std::move(func));
}
void Room::AddPermanentResponseListener(const std::string& type, OnServerResponse func) {
  table_.AddPermanentResponseListener(type, std::move(func));
}
void Room::RemoveListener(const std::string& type) { table_.RemoveListener(type); }
void Room::RemoveAllListener() { table_.RemoveAllListener(); }

void Room::SendDataTo(const std::string& PlayerID, const std::string& Data, ConnectionProtocols protocol) {
  try {
    auto instance = ServerSockets::GetPlayerSocket(PlayerID);
    if (!instance) return;
    Packet packet(static_cast<std::int32_t>(ServerPackets::room));
    packet.Write(info_.roomId);
    packet.Write(Data);
    ServerSend::Send(instance.get(), packet, protocol);
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Error in SendTo :: ") + e.what());
  }
}

void Room::SendDataToAll(const std::string& Data, ConnectionProtocols protocol) {
  try {
    Packet packet(static_cast<std::int32_t>(ServerPackets::room));
    packet.Write(info_.roomId);
    packet.Write(Data);
    const auto frame = ServerSend::Frame(packet);
    for (const std::string& player : info_.joinedPlayers) {
      if (auto instance = ServerSockets::GetPlayerSocket(player)) ServerSend::Send(instance.get(), frame, protocol);
    }
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Error in SendToAll :: ") + e.what());
  }
}

void Room::Dispatch(const std::string& type, const std::string& rawJson, const std::string& sender,
                    boost::json::value* parsed) {
  struct Scope {
    std::string& slot;
    std::string saved;
    boost::json::value*& value;
    boost::json::value* savedValue;
    ~Scope() {
      slot = std::move(saved);
      value = savedValue;
    }
  } scope{sender_, std::exchange(sender_, sender), parsed_, std::exchange(parsed_, parsed)};
  if (unhandled_ && table_.screenListenerCount(type) == 0 && table_.permanentListenerCount(type) == 0) {
    try {
      unhandled_(type, rawJson);
    } catch (const std::exception& e) {
      NetLog::Error("Error in listener for type " + type + " :: " + e.what());
    }
    return;
  }
  table_.CheckAndCallResponseMethod(type, rawJson);
}

}  // namespace Corvane
