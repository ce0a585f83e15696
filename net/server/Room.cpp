/*
 * Carries out a room's operations for its game logic in one of two modes, chosen by whether loop_
 * is set. With loop_ null the room lives on the main thread and calls the matchmaking catalogue
 * and the send functions directly. With loop_ set it works on its own copy of the room's values,
 * posts catalogue changes to the main thread, and sends through the channels held for its players.
 * Incoming messages enter through Dispatch, which records the sender and parsed value for the
 * length of the call and picks between the listener table and the unhandled listener.
 */
#include "net/server/Room.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/Matchmaking_main.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/RoomLoop.hpp"
#include "net/server/ServerSend.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/DatagramSocket.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerPackets.hpp"

#include <exception>
#include <utility>

namespace Corvane {
inline namespace game_server {

// Holds a reference to info, so the RoomInfo must outlive this room.
Room::Room(RoomInfo& info) : info_(info) {}

const std::string& Room::roomId() const { return info_.roomId; }
bool Room::isOpen() const { return info_.isOpen; }
void Room::setIsOpen(bool value) {
  if (loop_ == nullptr) return Matchmaking_main::UpdateRoomStatus(value, info_.roomId);
  // The copy changes at once, so isOpen() on this loop already gives the new value while the
  // catalogue's update is still queued.
  info_.isOpen = value;
  loop_->toMain([value, roomId = info_.roomId] { Matchmaking_main::UpdateRoomStatus(value, roomId); });
}
const std::map<std::string, std::string>& Room::parameters() const { return info_.parameters; }
const std::vector<std::string>& Room::players() const { return info_.joinedPlayers; }
tp::engine::FrameLoop& Room::loop() const { return loop_ != nullptr ? loop_->loop() : ServerSockets::loop(); }

void Room::LeaveRoom(const std::string& playerId) {
  if (loop_ == nullptr) return info_.LeaveRoom(playerId, true);
  loop_->toMain([playerId, roomId = info_.roomId] {
    // Looked up again by id because the room may have left the catalogue before this task runs;
    // then there is nothing to leave.
    if (auto room = Matchmaking_main::GetRoomInfo(roomId)) room->LeaveRoom(playerId, true);
  });
}

void Room::DestroyRoom() {
  if (loop_ != nullptr) {
    // The catalogue entry goes on the main thread, which then ends this copy on the loop.
    if (!std::exchange(destroyedByLogic_, true) && info_.roomInstance) {
      // The flag is already set here, so a DestroyRoom call from inside OnDestroyRoom does not run
      // the hook again. A throw is logged and the removal below is still posted.
      try {
        info_.roomInstance->OnDestroyRoom();
      } catch (const std::exception& e) {
        NetLog::Error(std::string("Error in OnDestroyRoom :: ") + e.what());
      }
    }
    loop_->toMain([roomId = info_.roomId] { Matchmaking_main::RemoveRoom(roomId); });
    return;
  }
  if (info_.roomInstance) {
    try {
      info_.roomInstance->OnDestroyRoom();
    } catch (const std::exception& e) {
      NetLog::Error(std::string("Error in OnDestroyRoom :: ") + e.what());
    }
  }
  Matchmaking_main::RemoveRoom(info_.roomId);
}

// Registering a type here also takes it away from the unhandled listener, since Dispatch checks
// the table's counts first.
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
    if (loop_ != nullptr) {
      Packet packet(static_cast<std::int32_t>(ServerPackets::room));
      packet.Write(info_.roomId);
      packet.Write(Data);
      sendFromLoop(PlayerID, ServerSend::Frame(packet), protocol);
      return;
    }
    const detail::PlayerChannel* channel = channelOf(PlayerID);
    if (channel == nullptr) return;
    // The lock keeps the instance alive for the whole send; an expired slot means no send.
    auto instance = channel->slot.lock();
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
  sendToPlayers(Data, protocol, nullptr);
}

void Room::SendDataToAllExcept(const std::string& except, const std::string& Data, ConnectionProtocols protocol) {
  sendToPlayers(Data, protocol, &except);
}

void Room::sendToPlayers(const std::string& Data, ConnectionProtocols protocol, const std::string* except) {
  try {
    Packet packet(static_cast<std::int32_t>(ServerPackets::room));
    packet.Write(info_.roomId);
    packet.Write(Data);
    const auto frame = ServerSend::Frame(packet);
    // With players a, b, c and except b, the one frame goes to a and c. An exception ends the
    // walk, so players after the failing one are not sent this message.
    for (const std::string& player : info_.joinedPlayers) {
      if (except != nullptr && player == *except) continue;
      if (loop_ != nullptr) {
        sendFromLoop(player, frame, protocol);
      } else if (const detail::PlayerChannel* channel = channelOf(player)) {
        if (auto instance = channel->slot.lock()) ServerSend::Send(instance.get(), frame, protocol);
      }
    }
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Error in SendToAll :: ") + e.what());
  }
}

// Replaces an existing entry instead of adding a second, so each player has at most one and
// channelOf can stop at the first match.
void Room::setPlayerChannel(const std::string& player, const detail::PlayerChannel& channel) {
  for (auto& [name, held] : channels_) {
    if (name == player) {
      held = channel;
      return;
    }
  }
  channels_.emplace_back(player, channel);
}

void Room::dropPlayerChannel(const std::string& player) {
  std::erase_if(channels_, [&](const auto& entry) { return entry.first == player; });
}

// The pointer leads into channels_ and is good only until a channel is added or dropped, so
// callers use it at once and do not keep it.
const detail::PlayerChannel* Room::channelOf(const std::string& player) const {
  for (const auto& [name, channel] : channels_) {
    if (name == player) return &channel;
  }
  return nullptr;
}

void Room::sendFromLoop(const std::string& player, const detail::SharedFrame& frame, ConnectionProtocols protocol) {
  const detail::PlayerChannel* found = channelOf(player);
  if (found == nullptr) return;
  const detail::PlayerChannel& channel = *found;
  if (protocol == ConnectionProtocols::UDP) {
    // Into this loop turn's batch of datagrams; the peer says where it goes when it leaves.
    // A player without a UDP address gets none, as on the main thread.
    if (channel.datagrams) channel.datagrams->sendTo(channel.peer, frame);
    // Returns even when there is no datagram batch: a UDP send never falls back to the stream.
    return;
  }
  if (channel.stream && channel.sendLoop) {
    // A ping that fell due leaves first, in this frame's write.
    const detail::SharedFrame ping = channel.ping && channel.ping->take() ? channel.ping->frame() : nullptr;
    if (channel.sendLoop.get() == loop_) {
      if (ping) channel.stream->send(ping);  // this loop batches the channel's sends: into its turn's batch
      channel.stream->send(frame);
      return;
    }
    // The task takes its own copies because the entry in channels_ may be replaced or dropped
    // before it runs. Ping and frame share one task, which keeps their order.
    channel.sendLoop->post([stream = channel.stream, ping, frame] {
      if (ping) stream->send(ping);
      stream->send(frame);
    });
    return;
  }
  // A stream the main thread sends on: there, through the slot.
  loop_->toMain([slot = channel.slot, frame, protocol] {
    // If the connection has gone by the time the main thread gets here, the frame is dropped.
    if (auto instance = slot.lock()) ServerSend::Send(instance.get(), frame, protocol);
  });
}

void Room::Dispatch(const std::string& type, const std::string& rawJson, const std::string& sender,
                    boost::json::value* parsed) {
  // Restores the previous sender and value on every way out, exceptions included, so dispatches
  // can nest: a message from b handled during one from a makes sender_ go from empty to a, b, a
  // and back to empty.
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
  // One listener of either kind is enough to keep the message from unhandled_. With no unhandled
  // listener set, the table gets the message even if nothing is registered for its type.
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

}  // namespace game_server
}  // namespace Corvane
