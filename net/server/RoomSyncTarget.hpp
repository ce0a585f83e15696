#pragma once
// A room's object-sync component as the room sees it: the game server hands it the room when
// it makes the room (IRoom::GetSyncObjects). Holds the component weakly, so an object
// destroyed before its room is passed over.
// Thread safety: main thread only.

#include "net/client/CorvaneSyncObj.hpp"
#include "net/client/CorvaneSyncObjGroup.hpp"
#include "net/server/Room.hpp"

#include "engine/scene/Ref.hpp"

#include <memory>
#include <vector>

namespace Corvane {

class RoomSyncTarget final {
 public:
  explicit RoomSyncTarget(CorvaneSyncObj& obj) : obj_(&obj) {}

  void SetServerRoom(game_server::Room& room) {
    if (CorvaneSyncObj* obj = obj_.get()) obj->SetServerRoomInstance(room);
  }

  // The targets for every live member of a group (what a room logic's GetSyncObjects returns).
  [[nodiscard]] static std::vector<std::shared_ptr<RoomSyncTarget>> of(const CorvaneSyncObjGroup& group) {
    std::vector<std::shared_ptr<RoomSyncTarget>> targets;
    for (CorvaneSyncObj* obj : group.SyncObjs()) targets.push_back(std::make_shared<RoomSyncTarget>(*obj));
    return targets;
  }

 private:
  tp::engine::Ref<CorvaneSyncObj> obj_;
};

}  // namespace Corvane
