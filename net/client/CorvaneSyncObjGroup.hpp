#pragma once
// The sync components of one server room, kept together so that the room can hand them all
// its room. Holds them weakly: a destroyed object drops out of the list.
// Thread safety: main thread only.

#include "net/client/CorvaneSyncObj.hpp"

#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"

#include <algorithm>
#include <vector>

namespace Corvane {

class CorvaneSyncObjGroup final : public tp::engine::Component {
 public:
  void Add(CorvaneSyncObj& obj) {
    if (std::find(syncObjs_.begin(), syncObjs_.end(), tp::engine::Ref<CorvaneSyncObj>(&obj)) == syncObjs_.end())
      syncObjs_.emplace_back(&obj);
  }
  // The live members, in the order they were added.
  [[nodiscard]] std::vector<CorvaneSyncObj*> SyncObjs() const {
    std::vector<CorvaneSyncObj*> live;
    for (const auto& ref : syncObjs_) {
      if (CorvaneSyncObj* obj = ref.get()) live.push_back(obj);
    }
    return live;
  }

 private:
  std::vector<tp::engine::Ref<CorvaneSyncObj>> syncObjs_;
};

}  // namespace Corvane
