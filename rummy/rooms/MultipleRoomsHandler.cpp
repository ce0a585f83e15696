/*
 * Holds the open tables of one screen: it opens a table for a room, brings one to the front,
 * closes it, and returns to the main scene when none is left. Start subscribes to the client's
 * events and opens the first table; OnDestroy undoes the subscriptions. `rooms` and `tables_`
 * describe the same tables, so InstantiateRoom fills both and CloseRoom prunes both. After a
 * reconnect or a resume the handler asks about each table's room with "check_room", and the answer
 * can raise a dialog on that table.
 */
#include "rummy/rooms/MultipleRoomsHandler.hpp"

#include "app/GameFX.hpp"
#include "app/SoundsManager.hpp"
#include "common/json/JsonRecord.hpp"
#include "engine/core/Application.hpp"
#include "engine/scene/World.hpp"
#include "net/client/Client.hpp"
#include "net/client/GameRooms.hpp"
#include "rummy/net/CheckRoom.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "rummy/table/RoomManager.hpp"
#include "session/LocalVariable.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;

namespace {

MultipleRoomsHandler* current = nullptr;  // the handler of the screen shown; set while it lives

// Returns a reference, so a table without a room needs a string that outlives the call: the static
// empty one.
const std::string& roomIdOf(const RoomManager& room) {
  static const std::string none;
  return room.roomRef ? room.roomRef->roomId : none;
}

}  // namespace

MultipleRoomsHandler* MultipleRoomsHandler::instance() { return current; }

void MultipleRoomsHandler::Awake() { current = this; }

void MultipleRoomsHandler::Start() {
  const Ref<MultipleRoomsHandler> self(this);
  // The first connection is skipped; only a reconnect can find tables whose room has changed
  // meanwhile.
  connectedSubscription_ = Corvane::Client::onGameServerConnected.add([self](bool isReconnect) {
    if (self && isReconnect) self->CheckRoomRequest();
  });
  resumeSubscription_ = world().application().onPause.add([self](bool paused) {
    if (self && !paused) self->CheckRoomRequest();
  });
  joinedSubscription_ = Corvane::GameRooms::OnRoomJoined.add([self](std::shared_ptr<Corvane::Room> room) {
    if (self && room) self->onRoomJoinedSuccess(room);
  });
  Corvane::Client::AddPermanentResponseListener(
      "check_room", Corvane::OnServerResponse(this, "check_room", [self](const std::string& json) {
        if (self) self->CheckRoomResponse(json);
      }));
  const std::shared_ptr<Corvane::Room> room = firstRoom ? firstRoom() : Corvane::GameRooms::GetActiveRoom();
  if (!room) spdlog::error("{}no joined room; the table waits for one", tag);
  // A null room is passed on as well: the table is built with an empty roomRef, which
  // getRoomManager and CheckRoomRequest skip.
  InstantiateRoom(room);
}

void MultipleRoomsHandler::OnDestroy() {
  Corvane::Client::onGameServerConnected.remove(connectedSubscription_);
  world().application().onPause.remove(resumeSubscription_);
  Corvane::GameRooms::OnRoomJoined.remove(joinedSubscription_);
  Corvane::Client::RemoveResponseListener("check_room");
  // The next screen's handler may already have set `current` in its Awake; clearing it
  // unconditionally would lose that one.
  if (current == this) current = nullptr;
}

RoomManager* MultipleRoomsHandler::InstantiateRoom(const std::shared_ptr<Corvane::Room>& room) {
  if (!roomTemplate) return nullptr;
  // Joining a room that already has a table brings that table forward instead of building a second
  // one.
  if (RoomManager* open = room ? getRoomManager(room->roomId) : nullptr) {
    SwitchRoom(*open);
    return open;
  }
  OpenTable made = roomTemplate(room, RoomParentTransform.get());
  if (!made.room) return nullptr;
  // Refers to the RoomManager itself, not to `made`, so it stays valid after `made` is moved into
  // `tables_`.
  RoomManager& bundle = *made.room;
  bundle.roomRef = room;
  rooms.emplace_back(&bundle);
  tables_.push_back(std::move(made));
  bundle.onCloseTable.add([self = Ref<MultipleRoomsHandler>(this), table = Ref<RoomManager>(&bundle)] {
    if (self && table) self->CloseRoom(*table);
  });
  if (InitialLoadingScreen && InitialLoadingScreen->activeSelf()) InitialLoadingScreen->setActive(false);
  SwitchRoom(bundle);
  return &bundle;
}

MultipleRoomsHandler::OpenTable* MultipleRoomsHandler::tableOf(const RoomManager& roomManager) {
  for (OpenTable& table : tables_) {
    if (table.room.get() == &roomManager) return &table;
  }
  return nullptr;
}

// The last sibling is drawn on top, so moving the table's objects there puts it in front. The loop
// then leaves sounds enabled for that table alone.
void MultipleRoomsHandler::SwitchRoom(RoomManager& roomManager) {
  if (OpenTable* table = tableOf(roomManager)) {
    for (const Ref<GameObject>& object : table->objects) {
      if (object) object->setAsLastSibling();
    }
  }
  for (const Ref<RoomManager>& room : rooms) {
    if (!room) continue;
    const bool front = room.get() == &roomManager;
    if (room->soundsManager) {
      if (front) {
        room->soundsManager->EnableSounds();
      } else {
        room->soundsManager->DisableSounds();
      }
    }
    if (room->manager) room->manager->isInFront = front;
  }
  activeRoom = &roomManager;
  onRoomsChanged.invoke();
}

void MultipleRoomsHandler::CloseRoom(RoomManager& roomManager) {
  PrintActiveRooms();
  spdlog::info("{}Remove Room: {}", tag, roomIdOf(roomManager));
  if (OpenTable* table = tableOf(roomManager)) {
    for (const Ref<GameObject>& object : table->objects) {
      if (object) world().destroy(*object);
    }
  }
  // Empty Refs are dropped along with the closed table, so the result is the same whether or not
  // destroy has already emptied them.
  tables_.erase(std::remove_if(tables_.begin(), tables_.end(),
                               [&roomManager](const OpenTable& t) { return !t.room || t.room.get() == &roomManager; }),
                tables_.end());
  rooms.erase(
      std::remove_if(rooms.begin(), rooms.end(),
                     [&roomManager](const Ref<RoomManager>& room) { return !room || room.get() == &roomManager; }),
      rooms.end());
  PrintActiveRooms();
  if (rooms.empty()) {
    activeRoom.reset();
    onRoomsChanged.invoke();
    if (openMainScene) {
      openMainScene();
    } else {
      world().screens().load("MainScene");
    }
    return;
  }
  // The oldest remaining table comes to the front.
  SwitchRoom(*rooms.front());
}

bool MultipleRoomsHandler::AddNewRoom() {
  const auto& parameters = LocalVariable::RoomParameters;
  int read[4] = {};
  const char* keys[4] = {"max_players", "min_players", "remove_player_time", "room_destroy_time"};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto found = parameters.find(keys[i]);
    try {
      if (found == parameters.end()) throw std::invalid_argument("missing");
      std::size_t used = 0;
      read[i] = std::stoi(found->second, &used);
      // stoi stops at the first character that is no digit: "6x" gives 6 with `used` 1 against a
      // size of 2, and is refused. Missing, non-numeric and overflowing values end in the same
      // catch.
      if (used != found->second.size()) throw std::invalid_argument("trailing text");
    } catch (const std::exception&) {
      spdlog::warn("{}no further table: the last search has no usable \"{}\"", tag, keys[i]);
      return false;
    }
  }
  if (findRoom) {
    findRoom(parameters, read[0], read[1], read[2], read[3]);
  } else {
    Corvane::GameRooms::FindRoom(parameters, read[0], read[1], read[2], read[3]);
  }
  return true;
}

void MultipleRoomsHandler::CheckRoomRequest() {
  for (const Ref<RoomManager>& room : rooms) {
    if (!room || !room->roomRef) continue;
    CheckRoom request;
    request.type = "check_room";
    request.ConnectionId = MultiplayerSceneManager::ownId();
    request.roomId = room->roomRef->roomId;
    const std::string json = tp::json::toJson(request);
    if (sendToMaster) {
      sendToMaster(json);
    } else {
      Corvane::Client::SendDataToMaster(json, Corvane::ConnectionProtocols::TCP);
    }
  }
}

void MultipleRoomsHandler::CheckRoomResponse(const std::string& rawJson) {
  std::string error;
  const auto answer = tp::json::fromJson<CheckRoom>(rawJson, &error);
  if (!answer) {
    spdlog::error("{}\"check_room\" does not read: {}", tag, error);
    return;
  }
  RoomManager* room = getRoomManager(answer->roomId);
  // A table closed since the request was sent is no longer found, and its answer is ignored.
  if (room == nullptr || (answer->isRoomExist && answer->isPlayerFound)) return;
  // Past the test above, an existing room means that the player was not found in it.
  const char* message = answer->isRoomExist ? kRemovedFromRoom : kRoomClosed;
  if (room->gameFX) room->gameFX->ShowDialog(message, room->FxParent.get());
}

RoomManager* MultipleRoomsHandler::getRoomManager(const std::string& roomId) const {
  for (const Ref<RoomManager>& room : rooms) {
    if (room && room->roomRef && room->roomRef->roomId == roomId) return room.get();
  }
  return nullptr;
}

void MultipleRoomsHandler::PrintActiveRooms() const {
  for (const Ref<RoomManager>& room : rooms) {
    if (room) spdlog::info("{}Active Room: {}", tag, roomIdOf(*room));
  }
}

}  // namespace Velmora::Rummy
