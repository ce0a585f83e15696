/*
 * Keeps a game object's transform and animator state in step between processes through JSON
 * updates stamped with the manager's tick. Updates arrive in onInterpolateData; a follower buffers
 * them in tick order or, without interpolation, takes them as the target, and Update or
 * FixedUpdate moves the object there. A locally driven object instead remembers only the newest
 * received position, for reconcile. In the other direction, sendTransform compares the object with
 * what it last sent and hands changes to send. Listening needs both an id and Start, so
 * registerListeners runs again when the id or server room changes later.
 */
#include "net/client/CorvaneSyncObj.hpp"

#include "net/client/ClientSendData.hpp"
#include "net/client/CorvaneManager.hpp"
#include "net/client/Lobby_main.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/client/Room.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/PlayerAnimatorData.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "net/shared/SharedVariables.hpp"

#include "engine/scene/Animator.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace Corvane {

namespace {

using tp::engine::AnimatorParameterType;

std::int32_t serverTick() {
  const CorvaneManager* manager = CorvaneManager::instance();
  return manager != nullptr ? manager->ServerTick() : 0;
}

std::int32_t interpolationTick() {
  const CorvaneManager* manager = CorvaneManager::instance();
  return manager != nullptr ? manager->Interpolationtick() : 0;
}

// A value an object's transform can hold: finite once it is a float.
bool holdable(const SyncVector& v) {
  return std::isfinite(static_cast<float>(v.x)) && std::isfinite(static_cast<float>(v.y)) &&
         std::isfinite(static_cast<float>(v.z));
}

double squaredDistance(const SyncVector& a, const SyncVector& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

SyncVector lerp(const SyncVector& from, const SyncVector& to, double amount) {
  return {from.x + (to.x - from.x) * amount, from.y + (to.y - from.y) * amount, from.z + (to.z - from.z) * amount};
}

tp::engine::Vec3 toVec3(const SyncVector& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

SyncVector toSync(const tp::engine::Vec3& v) { return {v.x, v.y, v.z}; }

std::string floatText(float value) {
  char buffer[32];
  // to_chars ignores the locale and writes the shortest text that reads back as the same float. It
  // adds no terminating zero, so the string ends at result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

template <class T>
std::optional<T> parseNumber(const std::string& text) {
  T value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "1.5" read as an integer stops at the dot and is refused, as
  // are "12a" and an empty text.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars accepts "inf" and "nan" for floats, so they are refused here.
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

std::optional<bool> parseFlag(const std::string& text) {
  if (text == "True") return true;
  if (text == "False") return false;
  return std::nullopt;
}

// One animator entry read and checked, ready to apply.
struct AnimatorEntry {
  AnimatorParameterType type;
  std::string name;
  float floatValue = 0;
  std::int32_t intValue = 0;
  bool flag = false;
};

// Reads PlayerAnimatorData JSON; nothing when it does not read, its lists differ in length or
// a value does not read as its type. Entries of other types are skipped.
std::optional<std::vector<AnimatorEntry>> readAnimatorData(const std::string& data, std::string& error) {
  const auto record = tp::json::fromJson<PlayerAnimatorData>(data, &error);
  if (!record) return std::nullopt;
  if (record->Types.size() != record->ParameterNames.size() || record->Types.size() != record->Values.size()) {
    error = "the animator lists differ in length";
    return std::nullopt;
  }
  std::vector<AnimatorEntry> entries;
  for (std::size_t i = 0; i < record->Types.size(); ++i) {
    AnimatorEntry entry{static_cast<AnimatorParameterType>(record->Types[i]), record->ParameterNames[i]};
    const std::string& value = record->Values[i];
    bool read = true;
    switch (entry.type) {
      case AnimatorParameterType::Float: {
        const auto number = parseNumber<float>(value);
        read = number.has_value();
        entry.floatValue = number.value_or(0);
        break;
      }
      case AnimatorParameterType::Int: {
        const auto number = parseNumber<std::int32_t>(value);
        read = number.has_value();
        entry.intValue = number.value_or(0);
        break;
      }
      case AnimatorParameterType::Bool:
      case AnimatorParameterType::Trigger: {
        const auto flag = parseFlag(value);
        read = flag.has_value();
        entry.flag = flag.value_or(false);
        break;
      }
      default:
        continue;
    }
    // One bad value rejects the whole record, so SetAnimatorData never applies half of it.
    if (!read) {
      error = "the value of " + entry.name + " does not read as its type";
      return std::nullopt;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

// A host counts as a client here and onServer leaves it out, so it takes the client paths for
// listening and sending.
bool CorvaneSyncObj::onClient() { return CorvaneManager::isClient() || CorvaneManager::isHost(); }

bool CorvaneSyncObj::onServer() { return CorvaneManager::isServer(); }

tp::engine::Animator* CorvaneSyncObj::animator() const { return gameObject().getComponent<tp::engine::Animator>(); }

// The life token guards the raw room pointer: once the room is gone, or before one is given,
// callers get null instead of a dangling pointer.
SyncServerRoom* CorvaneSyncObj::serverRoom() const { return roomServerLife_.expired() ? nullptr : room_server; }

void CorvaneSyncObj::Start() {
  started_ = true;
  tickSeen_ = serverTick();
  lastProcessedPosKnown_ = false;
  squareMovementThreshold = movementThreshold * movementThreshold;
  squaredThresholdOf_ = movementThreshold;
  to = currentTransform(serverTick());
  from = currentTransform(interpolationTick());
  registerListeners();
}

void CorvaneSyncObj::SetID(const std::string& ID) {
  ObjectID = ID;
  if (started_) registerListeners();
}

void CorvaneSyncObj::SetServerRoomInstance(SyncServerRoom& _room) {
  // This must come before room_server changes, because unregisterListeners reaches the old room
  // through it. It also clears the recorded registration, without which registerListeners would
  // find the same type and return early.
  if (registeredIn_ == ListenerTable::ServerRoom) unregisterListeners();
  room_server = &_room;
  roomServerLife_ = _room.lifeToken();
  if (started_) registerListeners();
}

void CorvaneSyncObj::OnDestroy() { unregisterListeners(); }

void CorvaneSyncObj::followTickRestart() {
  const std::int64_t tick = serverTick();
  // Only a fall larger than kTickRestartJump counts as a restart, so a small correction by the
  // manager's SetTick keeps the known state. After a restart from 2147482646 to 2, the old
  // LAST_SYS_TICK would make new updates look stale, so the marks go back to -1 and the buffer is
  // emptied.
  if (tick < tickSeen_ - kTickRestartJump) {
    NetLog::Log("Sync object " + ObjectID + " follows the restarted tick (" + std::to_string(tickSeen_) + " to " +
                std::to_string(tick) + ")");
    LAST_SYS_TICK = -1;
    lastprocessedTick = -1;
    lastProcessedPosKnown_ = false;
    futureTransformUpdates.clear();
  }
  tickSeen_ = tick;
}

// May be called repeatedly: it returns when the same type is already registered and otherwise
// removes the old entry first. The registration is recorded only after a listener was added, so a
// missing room leaves the object unregistered and a later call can try again.
void CorvaneSyncObj::registerListeners() {
  if (ObjectID.empty()) return;
  const std::string type = PlayerTransformUpdate::kTypePrefix + ObjectID;
  if (registeredIn_ != ListenerTable::None && registeredType_ == type) return;
  unregisterListeners();
  const OnServerResponse listener(this, &CorvaneSyncObj::onInterpolateData);
  if (onClient()) {
    if (SyncWithInRoom) {
      const auto room = Lobby_main::ActiveRoom();
      if (!room) {
        NetLog::Error("Sync object " + ObjectID + " has no active room to listen in");
        return;
      }
      room->AddResponseListener(type, listener);
      registeredRoom_ = room;
      registeredIn_ = ListenerTable::ClientRoom;
    } else {
      CorvaneResponseHandler::instance().AddResponseListener(type, listener);
      registeredIn_ = ListenerTable::Layer;
    }
  } else if (onServer() && SyncOnserver) {
    if (SyncWithInRoom) {
      SyncServerRoom* room = serverRoom();
      if (room == nullptr) return;  // listens once its room is handed over
      room->AddResponseListener(type, listener);
      registeredIn_ = ListenerTable::ServerRoom;
    } else {
      CorvaneResponseHandler::instance().AddResponseListener(type, listener);
      registeredIn_ = ListenerTable::Layer;
    }
  } else {
    return;
  }
  registeredType_ = type;
}

// Works from what was recorded at registration, not from ObjectID or SyncWithInRoom, which may
// have changed since: SetID stores the new id before the old type is removed. A room that no
// longer exists is skipped.
void CorvaneSyncObj::unregisterListeners() {
  switch (registeredIn_) {
    case ListenerTable::Layer:
      CorvaneResponseHandler::instance().RemoveListener(registeredType_);
      break;
    case ListenerTable::ClientRoom:
      if (const auto room = registeredRoom_.lock()) room->RemoveListener(registeredType_);
      break;
    case ListenerTable::ServerRoom:
      if (SyncServerRoom* room = serverRoom()) room->RemoveListener(registeredType_);
      break;
    case ListenerTable::None:
      break;
  }
  registeredIn_ = ListenerTable::None;
  registeredType_.clear();
  registeredRoom_.reset();
}

void CorvaneSyncObj::FixedUpdate() {
  followTickRestart();
  if (movementThreshold != squaredThresholdOf_) {
    squareMovementThreshold = movementThreshold * movementThreshold;
    squaredThresholdOf_ = movementThreshold;
  }
  // This mode moves followers only: a client that does not drive the object, or a server that
  // accepts updates for it. The snap comes before sendTransform, so a server passes on the
  // position it took in this same step.
  if (UseUpdateMethod == UpdateMethods::PerPhysicsStep &&
      ((onClient() && !isLocalMovementDriven) || (onServer() && SyncOnserver))) {
    // Buffered updates become the target here too, or an interpolating object in this mode
    // would never move.
    takeDueUpdates();
    snapTo(to);
  }
  if (isLocalMovementDriven || onServer()) sendTransform();
  if (onClient() && isLocalMovementDriven) reconcile();
}

void CorvaneSyncObj::Update() {
  if (UseUpdateMethod != UpdateMethods::PerFrame || isLocalMovementDriven) return;
  if (!onClient() && !(onServer() && SyncOnserver)) return;
  followTickRestart();
  takeDueUpdates();
  timeElapsed += world().time().deltaTime * speed;
  // The time to reach the target is zero or negative when the target is no newer than the
  // interpolation tick. The amount is then 1, which snaps and avoids a division by zero.
  interpolate(timeToReachTarget > 0 ? timeElapsed / timeToReachTarget : 1.0);
}

// Takes due updates in tick order, so when several are due the last one ends up as the target.
// With server tick 102 and a delay of 2, an update for tick 102 starts from the present place
// stamped 100 and is given two fixed steps of time. An update for 101 that arrives after 102 was
// taken is erased unused.
void CorvaneSyncObj::takeDueUpdates() {
  const std::int32_t tick = serverTick();
  auto next = futureTransformUpdates.begin();
  while (next != futureTransformUpdates.end() && next->Tick <= tick) {
    // Equality is let in, so of two updates with the same tick the one that arrived later wins.
    if (next->Tick >= LAST_SYS_TICK) {
      LAST_SYS_TICK = next->Tick;
      to = *next;
      // Starting from where the object is now, not from the old target, avoids a jump when that
      // target was not yet reached.
      from = currentTransform(interpolationTick());
      timeElapsed = 0;
      timeToReachTarget = world().time().fixedDeltaTime * (to.Tick - from.Tick);
    }
    // An update older than the target already taken can never apply: it goes as well.
    next = futureTransformUpdates.erase(next);
  }
}

void CorvaneSyncObj::interpolate(double amount) {
  // Without the upper limit, lerp would carry the object past its target whenever the next update
  // is late.
  amount = std::clamp(amount, 0.0, 1.0);
  auto& transform = gameObject().transform();
  if (syncPosition && (!LerpTransformVals || to.Position != from.Position)) {
    const SyncVector at = LerpTransformVals ? lerp(from.Position, to.Position, amount) : to.Position;
    transform.setPosition({static_cast<float>(at.x), static_cast<float>(at.y)});
  }
  if (syncRotation && (!LerpTransformVals || to.EulerRotation != from.EulerRotation))
    transform.localEulerAngles =
        toVec3(LerpTransformVals ? lerp(from.EulerRotation, to.EulerRotation, amount) : to.EulerRotation);
  if (syncScale && (!LerpTransformVals || to.Scale != from.Scale))
    transform.localScale = toVec3(LerpTransformVals ? lerp(from.Scale, to.Scale, amount) : to.Scale);
}

void CorvaneSyncObj::snapTo(const PlayerTransformUpdate& update) {
  auto& transform = gameObject().transform();
  if (syncPosition)
    transform.setPosition({static_cast<float>(update.Position.x), static_cast<float>(update.Position.y)});
  if (syncRotation) transform.localEulerAngles = toVec3(update.EulerRotation);
  if (syncScale) transform.localScale = toVec3(update.Scale);
}

// The tick is only a label chosen by the caller; the values are the present ones in either case.
// Position z is 0 because the transform's position has two axes.
PlayerTransformUpdate CorvaneSyncObj::currentTransform(std::int32_t tick) const {
  const auto& transform = gameObject().transform();
  PlayerTransformUpdate now;
  now.type = PlayerTransformUpdate::kTypePrefix + ObjectID;
  now.Tick = tick;
  const tp::engine::Vec2 position = transform.position();
  now.Position = {position.x, position.y, 0};
  now.EulerRotation = toSync(transform.localEulerAngles);
  now.Scale = toSync(transform.localScale);
  return now;
}

void CorvaneSyncObj::onInterpolateData(const std::string& rawJson) {
  const auto dropped = [this](const std::string& why) {
    NetLog::Error("Sync update dropped for " + ObjectID + " :: " + why);
  };
  std::string error;
  const auto read = tp::json::fromJson<PlayerTransformUpdate>(rawJson, &error);
  if (!read) return dropped(error);
  // The tick may have restarted since the last step; without this call an update of the new count
  // would be compared with marks of the old one.
  followTickRestart();
  const PlayerTransformUpdate& update = *read;
  if (!holdable(update.Position) || !holdable(update.EulerRotation) || !holdable(update.Scale))
    return dropped("a value is out of range");
  // The animator text is checked before any value of the update is used, so a bad one also drops
  // the transform that came with it.
  if (!update.AnimatorData.empty() && !readAnimatorData(update.AnimatorData, error)) return dropped(error);

  // A locally driven object is not moved here. Only a strictly newer tick replaces the stored
  // position, so a late or repeated update cannot set it back.
  if (isLocalMovementDriven) {
    if (update.Tick > lastprocessedTick) {
      lastprocessedTick = update.Tick;
      lastProcessedPos = update.Position;
      lastProcessedPosKnown_ = true;
    }
    return;
  }
  bool taken = false;
  if (LerpTransformVals) {
    taken = bufferUpdate(update);
  } else if (update.Tick > LAST_SYS_TICK) {
    to.Position = update.Position;
    to.EulerRotation = update.EulerRotation;
    to.Scale = update.Scale;
    to.Tick = LAST_SYS_TICK = update.Tick;
    taken = true;
  }
  // The animation state of an update that came too late is older than what is shown.
  if (taken && onClient() && syncAnimation && animator() != nullptr && !update.AnimatorData.empty())
    (void)SetAnimatorData(update.AnimatorData);
}

bool CorvaneSyncObj::bufferUpdate(const PlayerTransformUpdate& update) {
  // An update that comes after the interpolation tick has passed it is stale when a newer one
  // is taken or waiting. When it is the newest word on the object it is kept (and taken at once,
  // snapping): a sender sends only on a change, so an object at rest would otherwise stay where
  // an older update left it for good, whenever the way took longer than the interpolation delay.
  if (update.Tick <= interpolationTick() && !newerThanAllKnown(update.Tick)) return false;
  // A full buffer refuses the newcomer and keeps what is waiting; takeDueUpdates makes room as
  // ticks pass.
  if (futureTransformUpdates.size() >= kMaxBufferedUpdates) {
    if (droppedWhileFull_.drop())
      NetLog::Error("Sync update dropped for " + ObjectID +
                    " :: the buffer is full (more are counted until it has room)");
    return false;
  }
  if (const std::uint64_t dropped = droppedWhileFull_.end(); dropped > 0)
    NetLog::Log("Sync buffer of " + ObjectID + " has room again: " + std::to_string(dropped) +
                " update(s) dropped while it was full");
  // Inserts behind equal ticks: with 10, 12 and 15 waiting, another 12 goes just before the 15.
  // takeDueUpdates, which stops at the first update not yet due, and newerThanAllKnown, which
  // looks only at the last, both need this order.
  const auto later =
      std::upper_bound(futureTransformUpdates.begin(), futureTransformUpdates.end(), update.Tick,
                       [](std::int32_t tick, const PlayerTransformUpdate& buffered) { return tick < buffered.Tick; });
  futureTransformUpdates.insert(later, update);
  return true;
}

bool CorvaneSyncObj::newerThanAllKnown(std::int32_t tick) const {
  return tick > LAST_SYS_TICK && (futureTransformUpdates.empty() || tick > futureTransformUpdates.back().Tick);
}

void CorvaneSyncObj::reconcile() {
  // Until an update has arrived there is no received position to compare with, and the object
  // would be pulled to a meaningless one.
  if (!HandleClientReconcile || !lastProcessedPosKnown_) return;
  const SyncVector here = currentTransform(0).Position;
  // Both sides are squared, which saves the root: with an allowed error of 0.5, a gap of 0.6 gives
  // 0.36 against 0.25 and the object is set back, while a gap of 0.4 is left alone.
  if (squaredDistance(here, lastProcessedPos) > AllowePosError * AllowePosError)
    gameObject().transform().setPosition(
        {static_cast<float>(lastProcessedPos.x), static_cast<float>(lastProcessedPos.y)});
}

void CorvaneSyncObj::sendTransform() {
  if (ObjectID.empty() || (!onServer() && !SyncOnserver)) return;
  PlayerTransformUpdate now = currentTransform(serverTick());
  tp::engine::Animator* parameters = animator();
  if (syncAnimation && parameters != nullptr) now.AnimatorData = GetAnimatorData();
  // The comparison is with the last sent state, not the last step, so slow movement adds up: with
  // a threshold of 0.1 and steps of 0.04, the third step reaches 0.12 and is sent. Rotation, scale
  // and animator data have no threshold, so any difference counts.
  const bool changed = (syncPosition && squaredDistance(now.Position, LastPostion) > squareMovementThreshold) ||
                       (syncRotation && now.EulerRotation != LastEuler) || (syncScale && now.Scale != LastScale) ||
                       now.AnimatorData != LastAnimData;
  if (!changed) return;
  send(ServerExtensions::ToJson(now));
  LastPostion = now.Position;
  LastEuler = now.EulerRotation;
  LastScale = now.Scale;
  LastAnimData = now.AnimatorData;
}

void CorvaneSyncObj::send(const std::string& json) {
  if (onServer()) {
    if (!SyncWithInRoom) {
      if (CorvaneManager* manager = CorvaneManager::instance()) manager->SendToAll(json);
    } else if (SyncServerRoom* room = serverRoom()) {
      room->SendDataToAll(json, ConnectionProtocols::UDP);
    }
    return;
  }
  // A process without datagrams (a WebSocket build, or UDP switched off) sends on its stream.
  const ConnectionProtocols protocol = SharedVariables::isUDP() ? ConnectionProtocols::UDP : ConnectionProtocols::TCP;
  if (SyncWithInRoom) {
    if (const auto room = Lobby_main::ActiveRoom()) room->sendData(json, protocol);
  } else {
    ClientSendData::sendCorvaneJson(json, protocol, NetworkChecker::GameServerServerAddr());
  }
}

std::string CorvaneSyncObj::GetAnimatorData() const {
  const tp::engine::Animator* parameters = animator();
  if (parameters == nullptr) return {};
  PlayerAnimatorData data;
  for (const auto& parameter : parameters->parameters()) {
    data.Types.push_back(static_cast<int>(parameter.type));
    data.ParameterNames.push_back(parameter.name);
    // Every case adds exactly one value, an empty one for other types, because readAnimatorData
    // refuses lists of unequal length.
    switch (parameter.type) {
      case AnimatorParameterType::Float:
        data.Values.push_back(floatText(parameter.floatValue));
        break;
      case AnimatorParameterType::Int:
        data.Values.push_back(std::to_string(parameter.intValue));
        break;
      case AnimatorParameterType::Bool:
      case AnimatorParameterType::Trigger:
        data.Values.emplace_back(parameter.boolValue ? "True" : "False");
        break;
      default:
        data.Values.emplace_back();
    }
  }
  return ServerExtensions::ToJson(data);
}

bool CorvaneSyncObj::SetAnimatorData(const std::string& Data) {
  tp::engine::Animator* parameters = animator();
  std::string error;
  const auto entries = readAnimatorData(Data, error);
  if (parameters == nullptr || !entries) return false;
  for (const AnimatorEntry& entry : *entries) {
    switch (entry.type) {
      case AnimatorParameterType::Float:
        parameters->setFloat(entry.name, entry.floatValue);
        break;
      case AnimatorParameterType::Int:
        parameters->setInteger(entry.name, entry.intValue);
        break;
      case AnimatorParameterType::Bool:
        parameters->setBool(entry.name, entry.flag);
        break;
      case AnimatorParameterType::Trigger:
        // A false flag makes no call, so it does not reset a trigger that is already set here.
        if (entry.flag) parameters->setTrigger(entry.name);
        break;
    }
  }
  return true;
}

}  // namespace Corvane
