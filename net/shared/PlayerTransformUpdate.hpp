#pragma once
// One sync object's state at a tick: "type" is "on_interpolate_" followed by the object id;
// "AnimatorData" is the JSON text of a PlayerAnimatorData, or empty. "ID" is not filled.

#include "net/shared/ServerBase.hpp"

#include <string>

namespace Corvane {

struct SyncVector {
  double x = 0;
  double y = 0;
  double z = 0;
  friend bool operator==(const SyncVector&, const SyncVector&) = default;
};
BOOST_DESCRIBE_STRUCT(SyncVector, (), (x, y, z))

struct PlayerTransformUpdate : ServerBase {
  static constexpr const char* kTypePrefix = "on_interpolate_";

  int Tick = 0;
  std::string ID;
  std::string AnimatorData;
  SyncVector Position;
  SyncVector EulerRotation;
  SyncVector Scale;
};
BOOST_DESCRIBE_STRUCT(PlayerTransformUpdate, (ServerBase), (Tick, ID, AnimatorData, Position, EulerRotation, Scale))

}  // namespace Corvane
