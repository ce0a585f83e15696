#pragma once
// Keeps the position, rotation, scale and animation state of one object in step between the
// peers of a room, on the networking tick of the CorvaneManager (ServerTick, Interpolationtick).
//
// The side that moves the object (isLocalMovementDriven on a client, or a server) sends a
// PlayerTransformUpdate on each fixed step in which something it syncs changed, over UDP: a
// client with SyncOnserver to its game server (a room message of the active room with
// SyncWithInRoom, otherwise a layer message), a server to the players of its room (or, with no
// room, to every client). The other side buffers the updates in tick order and, once ServerTick
// reaches an update, moves the object from where it was at Interpolationtick towards it over
// the ticks between them (or snaps without LerpTransformVals). An update that arrives after
// Interpolationtick has passed it is dropped unless it is the newest one known; that one is
// taken at once and snapped to, so a late last update still puts the object where it rests. A locally driven client
// object only notes the server's view and, with HandleClientReconcile, goes back to it when it is farther than
// AllowePosError away.
//
// Position is the object's screen position (z is always 0 here), rotation its Euler angles and
// scale its local scale. When the tick moves back by more than an alignment can (the server's
// count restarted: a restarted game server, or its wrap), what the object knew of the old count
// (the ticks taken and the updates waiting) is forgotten. Updates that do not read, carry a number that is not finite
// or an animator state that does not read are dropped with a log line and change nothing. Thread safety: main thread
// only (fixed steps, frames and listeners).

#include "net/client/CorvaneManager.hpp"
#include "net/client/detail/DropStreak.hpp"
#include "net/client/SyncServerRoom.hpp"
#include "net/shared/PlayerTransformUpdate.hpp"

#include "engine/scene/Behaviour.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tp::engine {
class Animator;
}

namespace Corvane {

inline namespace game_client {
class Room;  // net/client/Room.hpp
}  // namespace game_client

enum class UpdateMethods : std::int32_t { PerFrame = 0, PerPhysicsStep = 1, AfterFrame = 2 };

class CorvaneSyncObj final : public tp::engine::Behaviour {
 public:
  // At most this many updates wait in the buffer; later ones are dropped, logged as one line
  // when the buffer fills and one with their count when it takes updates again.
  static constexpr std::size_t kMaxBufferedUpdates = 64;
  // A tick that moves back by more than this is the server's count restarting, not an
  // alignment: clients are aligned every CorvaneManager::kTicksBetweenSyncs ticks and do not
  // drift that far.
  static constexpr std::int32_t kTickRestartJump = CorvaneManager::kTicksBetweenSyncs;

  // Settings.
  bool isLocalMovementDriven = false;  // this device moves the object
  bool SyncOnserver = false;           // the server tracks it; a client sends only when set
  bool syncPosition = true;
  bool LerpTransformVals = true;  // interpolate; false snaps
  bool syncRotation = true;
  bool syncScale = false;
  bool HandleClientReconcile = true;
  bool syncAnimation = true;
  UpdateMethods UseUpdateMethod = UpdateMethods::PerFrame;  // AfterFrame applies nothing
  bool IsTemplate = false;                                  // created at run time from a template
  double movementThreshold = 0.04;                          // a smaller move of the position is not sent
  double speed = 2;  // interpolation runs this many times faster than the frame time
  double AllowePosError = 1.0;
  std::string ObjectID;
  bool SyncWithInRoom = false;  // room listener table and room messages, not the layer-wide ones

  // Stores the id and registers the listener for it (again, when the id changed).
  void SetID(const std::string& ID);
  [[nodiscard]] const std::string& GetObjectID() const { return ObjectID; }
  [[nodiscard]] bool IsTemplateObj() const { return IsTemplate; }
  void IsLocalMovement(bool val) { isLocalMovementDriven = val; }
  // The server room the object belongs to (a game server hands it over when it makes the room).
  void SetServerRoomInstance(SyncServerRoom& _room);

  // Every animator parameter as PlayerAnimatorData JSON; empty without an animator.
  [[nodiscard]] std::string GetAnimatorData() const;
  // Applies PlayerAnimatorData JSON to the animator; false (and nothing applied) when it does
  // not read or its lists differ in length.
  bool SetAnimatorData(const std::string& Data);

  // The listener for "on_interpolate_" + ObjectID.
  void onInterpolateData(const std::string& rawJson);

  // State, for diagnostics and tests.
  [[nodiscard]] const PlayerTransformUpdate& target() const { return to; }
  [[nodiscard]] std::int32_t lastSysTick() const { return LAST_SYS_TICK; }
  [[nodiscard]] std::int32_t lastProcessedTick() const { return lastprocessedTick; }
  [[nodiscard]] std::size_t bufferedUpdateCount() const { return futureTransformUpdates.size(); }

 protected:
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  [[nodiscard]] static bool onClient();
  [[nodiscard]] static bool onServer();
  [[nodiscard]] SyncServerRoom* serverRoom() const;
  [[nodiscard]] PlayerTransformUpdate currentTransform(std::int32_t tick) const;
  // Forgets the ticks of the old count when the tick moved back past kTickRestartJump.
  void followTickRestart();
  void registerListeners();
  void unregisterListeners();
  void takeDueUpdates();
  void interpolate(double amount);
  void snapTo(const PlayerTransformUpdate& update);
  [[nodiscard]] bool bufferUpdate(const PlayerTransformUpdate& update);
  // Whether an update of this tick is newer than the target taken and every buffered update.
  [[nodiscard]] bool newerThanAllKnown(std::int32_t tick) const;
  void reconcile();
  void sendTransform();
  void send(const std::string& json);

  // The engine has no character controller or rigid body, so only the animator is looked for.
  [[nodiscard]] tp::engine::Animator* animator() const;

  double timeElapsed = 0;
  double timeToReachTarget = 0.04;
  double squareMovementThreshold = 0;
  double squaredThresholdOf_ = -1;  // the movementThreshold squareMovementThreshold was taken of
  SyncVector lastProcessedPos;
  bool lastProcessedPosKnown_ = false;
  std::int32_t lastprocessedTick = -1;
  std::int32_t LAST_SYS_TICK = -1;
  PlayerTransformUpdate to;
  PlayerTransformUpdate from;
  std::vector<PlayerTransformUpdate> futureTransformUpdates;
  detail::DropStreak droppedWhileFull_;  // updates the full buffer refused since it filled
  SyncVector LastPostion;
  SyncVector LastEuler;
  SyncVector LastScale{1, 1, 1};
  std::string LastAnimData;

  std::int64_t tickSeen_ = 0;  // ServerTick when the object last looked
  bool started_ = false;
  SyncServerRoom* room_server = nullptr;
  std::weak_ptr<const void> roomServerLife_;

  // Where the listener went, so that it can be taken off again.
  enum class ListenerTable { None, Layer, ClientRoom, ServerRoom };
  ListenerTable registeredIn_ = ListenerTable::None;
  std::string registeredType_;
  std::weak_ptr<game_client::Room> registeredRoom_;
};

}  // namespace Corvane
