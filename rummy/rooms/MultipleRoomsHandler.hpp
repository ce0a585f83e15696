#pragma once
// The open tables of the table screen: makes a table for each joined room, keeps exactly one
// in front (drawn above the others, the only one audible and answering the back key), closes
// tables (the last one returns to the main screen), asks the master server after a
// reconnection or a return from the background whether each table still holds the player,
// and starts the search for a further table with the parameters of the last search; a room
// joined while the screen is shown opens as a further table.
// One per table screen; `instance()` names it while it lives.
// Thread safety: main thread only.

#include "engine/core/Event.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "net/client/Room.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Rummy {

struct RoomManager;

class MultipleRoomsHandler final : public tp::engine::Behaviour {
 public:
  static constexpr const char* tag = "Multiple Rooms Handler :: ";
  static constexpr const char* kRemovedFromRoom = "You have been removed from the room.";
  static constexpr const char* kRoomClosed = "Room has been closed.";

  // What a table is made of: its bundle and the objects that closing it destroys (drawn in
  // front together when it comes to the front).
  struct OpenTable {
    tp::engine::Ref<RoomManager> room;
    std::vector<tp::engine::Ref<tp::engine::GameObject>> objects;
  };
  // Builds one complete table for a room (none: a table that waits for its room) under
  // `parent` (none: as root objects of the screen).
  using RoomTemplate = std::function<OpenTable(const std::shared_ptr<Corvane::Room>&, tp::engine::GameObject* parent)>;
  using FindRoom = std::function<void(const std::map<std::string, std::string>& parameters, int maxPlayers,
                                      int minPlayers, int removePlayerTime, int timeToDestroyRoom)>;

  std::vector<tp::engine::Ref<RoomManager>> rooms;  // in opening order
  tp::engine::Ref<RoomManager> activeRoom;
  RoomTemplate roomTemplate;
  tp::engine::Ref<tp::engine::GameObject> RoomParentTransform;  // none: tables are root objects
  tp::engine::Ref<tp::engine::GameObject> InitialLoadingScreen;
  // Seams; unset: the networking layer's active room, the master server over TCP, the
  // networking layer's search and the "MainScene" screen.
  std::function<std::shared_ptr<Corvane::Room>()> firstRoom;
  std::function<void(const std::string& json)> sendToMaster;
  FindRoom findRoom;
  std::function<void()> openMainScene;
  // Raised when a table opens, closes or comes to the front (the table switcher follows it).
  tp::engine::Event<> onRoomsChanged;

  [[nodiscard]] static MultipleRoomsHandler* instance();

  RoomManager* InstantiateRoom(const std::shared_ptr<Corvane::Room>& room);
  void onRoomJoinedSuccess(const std::shared_ptr<Corvane::Room>& room) { InstantiateRoom(room); }
  void SwitchRoom(RoomManager& roomManager);
  void CloseRoom(RoomManager& roomManager);
  // False (and logged) when the last search left no parameters to repeat.
  bool AddNewRoom();
  void CheckRoomRequest();
  void CheckRoomResponse(const std::string& rawJson);
  [[nodiscard]] RoomManager* getRoomManager(const std::string& roomId) const;
  void PrintActiveRooms() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  [[nodiscard]] OpenTable* tableOf(const RoomManager& roomManager);

  std::vector<OpenTable> tables_;  // beside `rooms`, in the same order
  std::size_t connectedSubscription_ = 0;
  std::size_t joinedSubscription_ = 0;
  std::size_t resumeSubscription_ = 0;
};

}  // namespace Velmora::Rummy
