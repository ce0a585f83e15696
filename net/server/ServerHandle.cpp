#include "net/server/ServerHandle.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/Matchmaking_main.hpp"
#include "net/server/Room.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/RoomLoop.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerBase.hpp"
#include "net/shared/ServerResponseHandler.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

#include <algorithm>

namespace Corvane {

namespace {

void logBadJson(std::int32_t fromClient, const std::string& error) {
  NetLog::Error("Bad JSON from client " + std::to_string(fromClient) + " :: " + error);
}

// The envelope of a JSON text, or nothing (logged) when it is not one.
std::optional<ServerBase> envelopeOf(const std::string& json, std::int32_t fromClient) {
  std::string error;
  auto base = tp::json::fromJson<ServerBase>(json, &error);
  if (!base) logBadJson(fromClient, error);
  return base;
}

// The same from a text parsed into `parsed` (with parsed's storage), which the caller hands on.
std::optional<ServerBase> envelopeOf(const std::string& json, std::int32_t fromClient, boost::json::value& parsed) {
  std::string error;
  boost::system::error_code ec;
  parsed = boost::json::parse(json, ec, parsed.storage());
  auto base = ec ? std::nullopt : tp::json::fromValue<ServerBase>(parsed, &error);
  if (ec) error = "not JSON: " + ec.message();  // as tp::json::fromJson words it
  if (!base) logBadJson(fromClient, error);
  return base;
}

}  // namespace

void ServerHandle::WelcomeReceived(std::int32_t fromClient, Packet& _packet) {
  const std::int32_t clientIdCheck = _packet.ReadInt();
  const std::string text = _packet.ReadString();
  // "<user id>_<link secret>" from a master server's link, "<user id>_<seat ticket>" from a
  // signed-in player, the bare id from a player of a server that takes bare ids. Only the
  // id is ever logged: what follows "_" is a secret.
  const std::size_t cut = text.find('_');
  const std::string userId = text.substr(0, cut);
  const std::string proof = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  NetLog::Log("CLinet msg:: " + userId);
  if (auto instance = ServerSockets::client(fromClient)) {
    instance->isMasterLink = !proof.empty() && ServerSockets::isLinkSecret(proof);
    const auto ticket =
        instance->isMasterLink ? tp::tickets::TicketCheck::valid : ServerSockets::checkSeatTicket(userId, proof);
    instance->presentedSecret = !proof.empty() && ticket != tp::tickets::TicketCheck::valid;
    if (ticket != tp::tickets::TicketCheck::valid && ServerSockets::requireTickets()) {
      ServerSockets::noteRefused("the registration of \"" + userId + "\" on slot " + std::to_string(fromClient) + ": " +
                                 (proof.empty()
                                      ? std::string("no seat ticket")
                                      : "seat ticket refused (" + std::string(tp::tickets::describe(ticket)) + ")"));
      instance->Disconnect();
      return;
    }
  }
  ServerSockets::OnSocketADDED(fromClient, userId, ConnectionProtocols::TCP);
  if (fromClient != clientIdCheck) {
    NetLog::Log("Player \"" + userId + "\" (ID: " + std::to_string(fromClient) + ") has assumed the wrong client ID (" +
                std::to_string(clientIdCheck) + ")!");
  }
}

void ServerHandle::JsonReceived(std::int32_t fromClient, Packet& _packet) {
  const std::string json = _packet.ReadString();
  if (ServerSockets::traceMessages()) NetLog::Log("CLinet msg:: " + json);
  auto base = envelopeOf(json, fromClient);
  if (!base || base->type.empty()) return;
  if (ServerSockets::traceMessages()) NetLog::Log("Json had type ::" + base->type);
  ServerResponseHandler::instance().CheckAndCallResponseMethod(base->type, json);
}

void ServerHandle::CorvaneJsonReceived(std::int32_t fromClient, Packet& _packet) {
  const std::string json = _packet.ReadString();
  auto base = envelopeOf(json, fromClient);
  if (!base) return;
  const std::string& registered = ServerSockets::currentSender();
  if (!base->ConnectionId.empty() && base->ConnectionId != registered) {
    NetLog::Log("Dropped message of slot " + std::to_string(fromClient) + " naming connection " + base->ConnectionId);
    return;
  }
  if (base->type == "server_check") {
    if (!ServerSockets::GetPlayerSocket(registered)) {
      NetLog::Error("sokcet not found for id ::" + registered);
      return;
    }
    ServerSockets::SendDataTo(registered, json, ConnectionProtocols::TCP);
    return;
  }
  if (!base->type.empty()) CorvaneResponseHandler::instance().CheckAndCallResponseMethod(base->type, json);
}

void ServerHandle::JsonReceivedForRoom(std::int32_t fromClient, Packet& _packet) {
  std::string roomId = _packet.ReadString();
  std::string json = _packet.ReadString();
  auto room = Matchmaking_main::GetRoomInfo(roomId);
  if (!room) return;
  const std::string& sender = ServerSockets::currentSender();
  if (room->loop) {
    // The room's logic runs on its loop: the message goes there, behind what went before.
    if (!sender.empty()) {
      room->loop->post([loop = room->loop.get(), roomId = std::move(roomId), json = std::move(json), sender,
                        fromClient] { loop->dispatch(roomId, json, sender, fromClient); });
    }
    return;
  }
  DispatchToRoom(*room, json, sender, fromClient);
}

void ServerHandle::DispatchToRoom(RoomInfo& room, const std::string& json, const std::string& sender,
                                  std::int32_t fromClient) {
  // A room message is a small object: its parsed value lives on the stack, freed at once.
  unsigned char arenaBytes[4096];
  boost::json::monotonic_resource arena(arenaBytes, sizeof arenaBytes);
  boost::json::value parsed(&arena);
  auto base = envelopeOf(json, fromClient, parsed);
  if (!base || base->type.empty()) return;
  // Room logic hears only the room's own players, and learns who sent each message from
  // the registration of the sending slot, never from the text.
  const auto& players = room.joinedPlayers;
  if (sender.empty() || std::find(players.begin(), players.end(), sender) == players.end()) {
    NetLog::Log("Dropped room message of slot " + std::to_string(fromClient) + " for room " + room.roomId +
                ": not a player");
    return;
  }
  if (ServerSockets::traceMessages()) NetLog::Log("Json for Room => " + room.roomId + " " + json + " " + base->type);
  room.room.Dispatch(base->type, json, sender, &parsed);
}

void ServerHandle::PINGHandle(std::int32_t, Packet&) {
  // Every received byte already counts as life.
}

}  // namespace Corvane
