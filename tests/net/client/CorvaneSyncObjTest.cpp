// The object sync component on the virtual clock: the update buffer, interpolation, what a
// moving and a resting object send, animator state, reconciling and refused updates.

#include "net/client/Client.hpp"
#include "net/client/CorvaneManager.hpp"
#include "net/client/CorvaneSyncObj.hpp"
#include "net/client/CorvaneSyncObjGroup.hpp"
#include "net/client/SyncServerRoom.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/PlayerAnimatorData.hpp"
#include "net/shared/PlayerTransformUpdate.hpp"
#include "net/shared/ResponseHandler.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"

#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/scene/Animator.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using ::testing::HasSubstr;
using tp::engine::Animator;
using tp::engine::AnimatorParameterType;
using tp::engine::Vec2;

// A server room as a sync object sees it: its listener table and what it sent to its players.
class RecordingRoom final : public SyncServerRoom {
 public:
  // Listeners go into a real ResponseHandler, so a test can count them by type and deliver a
  // message to the object as the room would.
  void AddResponseListener(const std::string& type, OnServerResponse func) override {
    table.AddResponseListener(type, std::move(func));
  }
  void RemoveListener(const std::string& type) override { table.RemoveListener(type); }
  void SendDataToAll(const std::string& Data, ConnectionProtocols protocol) override {
    // Parsing here lets tests compare fields instead of text. Each call appends to both vectors,
    // so protocols[i] belongs to sent[i].
    sent.push_back(ServerExtensions::FromJson<PlayerTransformUpdate>(Data));
    protocols.push_back(protocol);
  }

  ResponseHandler table;
  std::vector<PlayerTransformUpdate> sent;
  std::vector<ConnectionProtocols> protocols;
};

// Builds the JSON of one update. The type is fixed to the cube's, yet tests also deliver it to
// objects with other IDs: the name passed to CheckAndCallResponseMethod picks the listener, not
// the type inside the JSON.
std::string update(int tick, double x, double y = 0, double turn = 0, const std::string& animator = "") {
  PlayerTransformUpdate u;
  u.type = "on_interpolate_cube";
  u.Tick = tick;
  u.Position = {x, y, 0};
  u.EulerRotation = {0, 0, turn};
  u.Scale = {1, 1, 1};
  u.AnimatorData = animator;
  return ServerExtensions::ToJson(u);
}

// Holds one manager and the sync objects of a test in a single world, and collects log lines,
// since several outcomes (dropped updates, a client's sends) can be seen only there. Network input
// is simulated by calling the response table directly.
class CorvaneSyncObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The subscriber captures this fixture, so it must not be called once the fixture is gone;
    // TearDown resets NetLog for that reason.
    logSubscription = NetLog::subscribe([this](NetLog::Level, const std::string& line) { log.push_back(line); });
  }

  void TearDown() override {
    Client::reset();
    CorvaneManager::reset();
    CorvaneResponseHandler::reset();
    ThreadManager::reset();
    SharedVariables::reset();
    NetLog::reset();
  }

  // The driver component in the given role; its tick moves only when the test sets it.
  void startManager(BuildType role) {
    // The reference stays usable because the world owns the component; manager merely points to it
    // for the rest of the test.
    world.build([&] { manager = &world.createObject("Corvane").addComponent<CorvaneManager>(); });
    manager->TYPE = role;
    runner.frames(1);
  }

  // A sync object "cube" at (x, y), started.
  CorvaneSyncObj& addCube(const std::function<void(CorvaneSyncObj&)>& configure = {}, Vec2 at = {0, 0}) {
    CorvaneSyncObj* obj = nullptr;
    // Everything inside build() is in place before the component starts. configure runs last, so
    // it can replace the ID "cube" as well as set flags, and the object then listens under the
    // final ID.
    world.build([&] {
      auto& object = world.createObject("Cube");
      object.transform().setPosition(at);
      obj = &object.addComponent<CorvaneSyncObj>();
      obj->ObjectID = "cube";
      if (configure) configure(*obj);
    });
    // One frame starts the component. Without it the object would not yet have registered its
    // listener, and a following deliver() would reach nothing.
    runner.frames(1);
    return *obj;
  }

  // Objects look at the tick while a frame runs, so setting it alone changes nothing until the
  // frame that follows.
  void tick(int serverTick) {
    manager->setServerTick(serverTick);
    runner.frames(1);
  }

  static void deliver(const std::string& json) {
    // Takes the place of a message arriving from the server: the listener runs inside this call,
    // so its effects on the buffer can be checked without running a frame.
    CorvaneResponseHandler::instance().CheckAndCallResponseMethod("on_interpolate_cube", json);
  }

  static float x(const CorvaneSyncObj& obj) { return obj.gameObject().transform().position().x; }

  [[nodiscard]] std::size_t logged(const std::string& needle) const {
    std::size_t count = 0;
    // Counts lines, not occurrences: a line holding the needle twice still adds one.
    for (const auto& line : log) count += line.find(needle) != std::string::npos ? 1 : 0;
    return count;
  }

  tp::engine::VirtualClock clock;
  tp::engine::World world{clock};
  tp::engine::VirtualRunner runner{world.loop(), clock};
  CorvaneManager* manager = nullptr;
  std::vector<std::string> log;
  std::size_t logSubscription = 0;
};

TEST_F(CorvaneSyncObjTest, BufferIgnoresUpdatesNotAfterTheInterpolationTickAndAppliesTheRestInTickOrder) {
  startManager(BuildType::isClient);
  manager->setServerTick(100);  // interpolation tick 98
  CorvaneSyncObj& cube = addCube([](CorvaneSyncObj& c) { c.LerpTransformVals = true; });

  // Delivered out of order on purpose: 103, 101, 102. The buffer has to sort by tick or the target
  // would jump back and forth.
  deliver(update(103, 30));
  deliver(update(101, 10));
  deliver(update(102, 20));
  deliver(update(98, 500));
  EXPECT_EQ(cube.bufferedUpdateCount(), 3u) << "98 is not after the interpolation tick and newer ones wait";

  runner.frames(1);
  // -1 is the value before any update has been applied. The server tick is still 100 and the
  // earliest waiting update is for 101.
  EXPECT_EQ(cube.lastSysTick(), -1) << "no buffered tick is reached yet";
  tick(101);
  EXPECT_EQ(cube.lastSysTick(), 101);
  EXPECT_EQ(cube.target().Position.x, 10);
  tick(103);  // both remaining are due: the later one is the target
  EXPECT_EQ(cube.lastSysTick(), 103);
  EXPECT_EQ(cube.target().Position.x, 30);
  EXPECT_EQ(cube.bufferedUpdateCount(), 0u);

  // At server tick 103 the interpolation tick is 101, so 102 passes the check on arrival. It is
  // turned away later, when it falls due and is compared with the target's tick, 103.
  deliver(update(102, 99));  // after the interpolation tick (101) but older than the target
  tick(104);
  EXPECT_EQ(cube.target().Position.x, 30) << "a late update never replaces a newer target";
  EXPECT_EQ(cube.bufferedUpdateCount(), 0u) << "nor stays in the buffer";
  runner.frames(10);
  EXPECT_FLOAT_EQ(x(cube), 30);
}

// An update that took longer than the interpolation delay: stale when something newer is
// known, else the object's resting place, which its sender will not send again.
TEST_F(CorvaneSyncObjTest, ALateUpdateIsDroppedWhenSupersededAndSnappedToWhenItIsTheNewest) {
  startManager(BuildType::isClient);
  manager->setServerTick(100);  // interpolation tick 98
  CorvaneSyncObj& cube = addCube();
  // 97 is at or before the interpolation tick 98, which would normally rule it out. Nothing newer
  // is shown or waiting, so it is the best known position and is applied.
  deliver(update(97, 50));
  runner.frames(1);
  EXPECT_EQ(cube.lastSysTick(), 97);
  EXPECT_FLOAT_EQ(x(cube), 50) << "taken at once, without gliding over ticks already past";

  deliver(update(96, 5));
  runner.frames(1);
  EXPECT_EQ(cube.lastSysTick(), 97) << "older than what is shown";
  EXPECT_EQ(cube.bufferedUpdateCount(), 0u);

  deliver(update(104, 70));
  // Tick 98 is newer than the 97 on show but late, and 104 is already buffered. Dropping it is
  // harmless because 104 will replace it anyway, so the count stays at 1.
  deliver(update(98, 9));  // late, and a newer one waits
  EXPECT_EQ(cube.bufferedUpdateCount(), 1u);
  tick(104);
  runner.frames(10);
  EXPECT_FLOAT_EQ(x(cube), 70);
}

TEST_F(CorvaneSyncObjTest, InterpolatesOverTheTicksToTheTargetOrSnapsWithoutLerp) {
  startManager(BuildType::isClient);
  // A fixed rate makes each frame 1/60 s long, which the expected value below depends on.
  world.loop().setTargetFrameRate(60);
  manager->setServerTick(100);
  CorvaneSyncObj& cube = addCube();
  deliver(update(102, 100, 0, 90));
  tick(102);  // from (0,0) at tick 100 to (100,0) at 102: 40 ms of ticks, run at speed 2
  // One frame at speed 2 covers 2/60 s, about 0.0333 of the 0.04 s span, so the object is 83.33
  // units along and turned by 75 of 90 degrees. The second frame would reach 0.0667 s, past the
  // end, so it stops exactly at the target.
  const float expected = static_cast<float>(100 * (2.0 / 60) / 0.04);
  EXPECT_NEAR(x(cube), expected, 0.01);
  EXPECT_NEAR(cube.gameObject().transform().localEulerAngles.z, expected * 0.9f, 0.01);
  runner.frames(1);
  EXPECT_FLOAT_EQ(x(cube), 100);
  EXPECT_FLOAT_EQ(cube.gameObject().transform().localEulerAngles.z, 90);

  // A second object under its own ID, so the update below reaches it and not the cube. The server
  // tick is 102, far before the update's 150, which shows that no waiting takes place without
  // lerp.
  CorvaneSyncObj& snapping = addCube([](CorvaneSyncObj& c) {
    c.ObjectID = "snap";
    c.LerpTransformVals = false;
    c.syncScale = true;
  });
  auto& table = CorvaneResponseHandler::instance();
  PlayerTransformUpdate far = ServerExtensions::FromJson<PlayerTransformUpdate>(update(150, 70));
  far.Scale = {2, 2, 1};
  table.CheckAndCallResponseMethod("on_interpolate_snap", ServerExtensions::ToJson(far));
  runner.frames(1);
  EXPECT_FLOAT_EQ(x(snapping), 70) << "without lerp the newest update is taken at once, whatever its tick";
  EXPECT_FLOAT_EQ(snapping.gameObject().transform().localScale.x, 2);
  table.CheckAndCallResponseMethod("on_interpolate_snap", update(149, 5));
  runner.frames(1);
  EXPECT_FLOAT_EQ(x(snapping), 70) << "an older one is not";
}

TEST_F(CorvaneSyncObjTest, AFullBufferLogsOneLineForWhatItDropsAndTheirCountOnceItHasRoom) {
  startManager(BuildType::isClient);
  manager->setServerTick(100);  // interpolation tick 98
  CorvaneSyncObj& cube = addCube([](CorvaneSyncObj& c) { c.LerpTransformVals = true; });
  const int full = static_cast<int>(CorvaneSyncObj::kMaxBufferedUpdates);
  // The first kMaxBufferedUpdates updates fill the buffer and the remaining 25 are dropped. All
  // have ticks after the interpolation tick, so being full is the sole reason for a drop.
  for (int i = 0; i < full + 25; ++i) deliver(update(101 + i, i));
  EXPECT_EQ(cube.bufferedUpdateCount(), CorvaneSyncObj::kMaxBufferedUpdates);
  EXPECT_EQ(logged("Sync update dropped for cube :: the buffer is full"), 1u) << "one line, not one per update";

  // Ticks 101, 102 and 103 fall due together, which frees three places. The count of dropped
  // updates is reported by the next accepted update, not by the frame that made room.
  tick(103);  // the first updates are due and leave the buffer
  ASSERT_LT(cube.bufferedUpdateCount(), CorvaneSyncObj::kMaxBufferedUpdates);
  deliver(update(101 + full + 25, 0));
  EXPECT_EQ(logged("Sync buffer of cube has room again: 25 update(s) dropped while it was full"), 1u);

  // These ticks all lie after the interpolation tick, now 101, so each delivery is buffered and
  // raises the count; the loop relies on that to end.
  while (cube.bufferedUpdateCount() < CorvaneSyncObj::kMaxBufferedUpdates)
    deliver(update(200 + static_cast<int>(cube.bufferedUpdateCount()), 0));
  deliver(update(400, 0));
  EXPECT_EQ(logged("Sync update dropped for cube :: the buffer is full"), 2u) << "a new run gets its own line";
}

TEST_F(CorvaneSyncObjTest, ThePhysicsStepModeSnapsToBufferedUpdatesToo) {
  startManager(BuildType::isClient);
  manager->setServerTick(10);
  // Same rule as in frame mode: the update for tick 11 is held while the server tick is 10,
  // although physics steps pass, and is applied once the tick reaches 11.
  CorvaneSyncObj& cube = addCube([](CorvaneSyncObj& c) { c.UseUpdateMethod = UpdateMethods::PerPhysicsStep; });
  deliver(update(11, 40));
  runner.advance(0.1);
  EXPECT_FLOAT_EQ(x(cube), 0);
  manager->setServerTick(11);
  runner.advance(0.1);
  EXPECT_FLOAT_EQ(x(cube), 40);
}

TEST_F(CorvaneSyncObjTest, AMovingObjectSendsItsStateOnceAndAnObjectAtRestSendsNothing) {
  startManager(BuildType::isServer);
  manager->setServerTick(7);
  RecordingRoom room;
  // The room is set before the object starts, so the object can register in it and send from its
  // first step. The start position (5, 6) is what that first message must carry.
  CorvaneSyncObj& cube = addCube(
      [&](CorvaneSyncObj& c) {
        c.SyncOnserver = true;
        c.SyncWithInRoom = true;
        c.SetServerRoomInstance(room);
      },
      {5, 6});
  runner.advance(0.5);
  ASSERT_EQ(room.sent.size(), 1u) << "the first step sends where it is, then nothing while it rests";
  EXPECT_EQ(room.sent[0].type, "on_interpolate_cube");
  EXPECT_EQ(room.sent[0].Tick, 7);
  EXPECT_EQ(room.sent[0].Position, (SyncVector{5, 6, 0}));
  EXPECT_EQ(room.sent[0].AnimatorData, "") << "no animator";
  EXPECT_EQ(room.protocols[0], ConnectionProtocols::UDP);

  auto& transform = cube.gameObject().transform();
  // The object is 0.03 away from what it last sent, which is too little to count as movement.
  transform.setPosition({5.03f, 6});  // inside the movement threshold
  runner.advance(0.1);
  EXPECT_EQ(room.sent.size(), 1u);
  transform.localScale = {3, 3, 1};  // scale is not synced by default
  runner.advance(0.1);
  EXPECT_EQ(room.sent.size(), 1u);
  // A turn alone is enough to trigger a send. The message carries the tick at sending time, 9, not
  // the 7 of the previous one.
  transform.localEulerAngles.z = 45;
  manager->setServerTick(9);
  runner.advance(0.1);
  ASSERT_EQ(room.sent.size(), 2u);
  EXPECT_EQ(room.sent[1].Tick, 9);
  EXPECT_EQ(room.sent[1].EulerRotation.z, 45);
  EXPECT_EQ(room.table.screenListenerCount("on_interpolate_cube"), 1u) << "it listens in its room";
}

TEST_F(CorvaneSyncObjTest, AClientSendsOnlyWhatItDrivesAndOnlyWhenTheServerTracksIt) {
  startManager(BuildType::isClient);
  // No server is connected here, so sends are counted by the log line written for each one. The
  // pattern includes the type to leave out other messages.
  const auto sent = [this] { return logged(R"(Json sent :: {"type":"on_interpolate_cube")"); };
  CorvaneSyncObj& cube = addCube([](CorvaneSyncObj& c) { c.isLocalMovementDriven = true; }, {10, 10});
  runner.advance(0.1);
  EXPECT_EQ(sent(), 0u) << "without SyncOnserver";
  cube.SyncOnserver = true;
  runner.advance(0.1);
  EXPECT_EQ(sent(), 1u);
  runner.advance(0.5);
  EXPECT_EQ(sent(), 1u) << "at rest";
  // Moving far past the threshold would trigger a send if the object were still locally driven, so
  // the unchanged count is due to the flag.
  cube.IsLocalMovement(false);
  cube.gameObject().transform().setPosition({50, 50});
  runner.advance(0.1);
  EXPECT_EQ(sent(), 1u) << "a client does not send what it does not drive";
}

TEST_F(CorvaneSyncObjTest, AnimatorStateTravelsWithTheUpdate) {
  startManager(BuildType::isClient);
  const auto declare = [](Animator& a) {
    a.addParameter("Speed", AnimatorParameterType::Float);
    a.addParameter("Lap", AnimatorParameterType::Int);
    a.addParameter("Grounded", AnimatorParameterType::Bool);
    a.addParameter("Jump", AnimatorParameterType::Trigger);
  };
  CorvaneSyncObj* source = nullptr;
  world.build([&] {
    auto& object = world.createObject("Source");
    auto& animator = object.addComponent<Animator>();
    declare(animator);
    animator.setFloat("Speed", 2.75f);
    animator.setInteger("Lap", -3);
    animator.setBool("Grounded", true);
    animator.setTrigger("Jump");
    source = &object.addComponent<CorvaneSyncObj>();
  });
  const std::string data = source->GetAnimatorData();
  const auto record = ServerExtensions::FromJson<PlayerAnimatorData>(data);
  // The three lists run parallel by index, in the order the parameters were declared: "Speed" is a
  // float with code 1 and value "2.75", "Jump" a trigger with code 9. Values travel as text
  // whatever their type, with booleans spelled "True" and "False".
  EXPECT_EQ(record.Types, (std::vector<int>{1, 3, 4, 9}));
  EXPECT_EQ(record.ParameterNames, (std::vector<std::string>{"Speed", "Lap", "Grounded", "Jump"}));
  EXPECT_EQ(record.Values, (std::vector<std::string>{"2.75", "-3", "True", "True"}));

  Animator* mirror = nullptr;
  world.build([&] {
    auto& object = world.createObject("Mirror");
    mirror = &object.addComponent<Animator>();
    // The mirror needs the same parameters declared, since incoming values are matched by name and
    // names it lacks are passed over.
    declare(*mirror);
    auto& obj = object.addComponent<CorvaneSyncObj>();
    obj.ObjectID = "cube";
  });
  runner.frames(1);
  deliver(update(5, 0, 0, 0, data));
  // No frame has run since the delivery, so animator values are applied on receipt rather than
  // when the update's tick falls due.
  EXPECT_FLOAT_EQ(mirror->getFloat("Speed"), 2.75f);
  EXPECT_EQ(mirror->getInteger("Lap"), -3);
  EXPECT_TRUE(mirror->getBool("Grounded"));
  EXPECT_TRUE(mirror->getBool("Jump")) << "a trigger sent as True fires";

  // The trigger is still set from the update above. Clearing it first means the check below can
  // tell whether "False" fired it again.
  mirror->resetTrigger("Jump");
  auto& obj = *mirror->gameObject().getComponent<CorvaneSyncObj>();
  EXPECT_TRUE(obj.SetAnimatorData(
      R"({"Types":[4,9,3,2],"ParameterNames":["Grounded","Jump","Missing","Colour"],"Values":["False","False","1",""]})"));
  EXPECT_FALSE(mirror->getBool("Grounded"));
  EXPECT_FALSE(mirror->getBool("Jump")) << "False fires nothing; unknown names and types are passed over";
}

TEST_F(CorvaneSyncObjTest, ALocallyDrivenObjectGoesBackToTheServersViewOnlyBeyondTheAllowedError) {
  startManager(BuildType::isClient);
  CorvaneSyncObj& cube = addCube([](CorvaneSyncObj& c) { c.isLocalMovementDriven = true; });
  deliver(update(5, 0.8));
  runner.advance(0.1);
  EXPECT_FLOAT_EQ(x(cube), 0) << "within AllowePosError";
  deliver(update(6, 12));
  // For a driven object the update becomes the server's view on receipt, which is why the tick can
  // be checked before a step runs. Tick 4 comes after 6 has been stored and is ignored; otherwise
  // the object would be pulled to 300.
  deliver(update(4, 300));  // older than the view already held
  EXPECT_EQ(cube.lastProcessedTick(), 6);
  runner.advance(0.1);
  EXPECT_FLOAT_EQ(x(cube), 12);

  // The next view is 28 units away, well beyond the allowed error, so staying at 12 shows that the
  // switch turns the correction off.
  cube.HandleClientReconcile = false;
  deliver(update(7, 40));
  runner.advance(0.1);
  EXPECT_FLOAT_EQ(x(cube), 12);
}

// A game server that restarts counts its tick from 0 again and clients adopt it: what the
// objects knew of the old count must not outrank the new one.
TEST_F(CorvaneSyncObjTest, AfterTheServersTickRestartsUpdatesOfTheNewCountMoveAndReconcileTheObjects) {
  startManager(BuildType::isClient);
  manager->setServerTick(5000);
  CorvaneSyncObj& remote = addCube();
  CorvaneSyncObj& driven = addCube([](CorvaneSyncObj& c) {
    c.ObjectID = "mine";
    c.isLocalMovementDriven = true;
  });
  // Gives both objects a history in the old count: the remote one shows tick 5001 with 5010
  // waiting, the driven one holds a server view from 5001.
  deliver(update(5001, 10));
  deliver(update(5010, 99));  // still waiting when the count restarts
  CorvaneResponseHandler::instance().CheckAndCallResponseMethod("on_interpolate_mine", update(5001, 12));
  tick(5001);
  runner.frames(10);
  ASSERT_FLOAT_EQ(x(remote), 10);
  ASSERT_FLOAT_EQ(x(driven), 12);

  // The tick falls from 5001 to 3. Objects have to forget their old ticks here, or 5 would lose
  // against 5001 and be rejected for as long as the new count stayed below it.
  manager->SetTick(R"({"type":"Sync_Tick","ConnectionId":"","serverTick":3})");  // the restarted server
  ASSERT_EQ(manager->ServerTick(), 3);
  deliver(update(5, 40));
  tick(5);
  runner.frames(10);
  EXPECT_FLOAT_EQ(x(remote), 40) << "an update of the new count is not older than one of the old";
  EXPECT_EQ(remote.bufferedUpdateCount(), 0u) << "what waited for a tick of the old count is gone";

  driven.gameObject().transform().setPosition({20, 0});  // the player moves it on
  // If the view from tick 5001 were kept, update 6 would count as older and the object would be
  // drawn back to 12.
  CorvaneResponseHandler::instance().CheckAndCallResponseMethod("on_interpolate_mine", update(6, 20));
  runner.advance(0.1);
  EXPECT_FLOAT_EQ(x(driven), 20) << "not pulled back to where the old count last saw it";
  EXPECT_EQ(driven.lastProcessedTick(), 6);

  // An alignment of a few ticks back is no restart: a waiting update stays.
  deliver(update(12, 50));
  // The tick goes from 5 back to 2. Clearing the buffer on so small a step would lose the update
  // for tick 12, which is valid in the same count.
  manager->SetTick(R"({"type":"Sync_Tick","ConnectionId":"","serverTick":2})");
  EXPECT_EQ(remote.bufferedUpdateCount(), 1u);
  tick(12);
  runner.frames(10);
  EXPECT_FLOAT_EQ(x(remote), 50);
}

TEST_F(CorvaneSyncObjTest, AMalformedUpdateIsDroppedWithALogLineAndChangesNothing) {
  startManager(BuildType::isClient);
  manager->setServerTick(10);
  CorvaneSyncObj& cube = addCube();
  deliver(update(12, 5));
  const PlayerTransformUpdate before = cube.target();
  // The cases are text that is no JSON, a word for a number, a coordinate too large for a float,
  // an array in place of an object, animator lists of unequal length, and a float parameter whose
  // value is not a number.
  const char* cases[] = {
      "not json",
      R"({"type":"on_interpolate_cube","Tick":"eleven","Position":{"x":1,"y":2,"z":0}})",
      R"({"type":"on_interpolate_cube","Tick":13,"Position":{"x":1e300,"y":2,"z":0}})",
      R"({"type":"on_interpolate_cube","Tick":13,"Position":[1,2,3]})",
      R"({"type":"on_interpolate_cube","Tick":13,"AnimatorData":"{\"Types\":[1],\"ParameterNames\":[],\"Values\":[]}"})",
      R"({"type":"on_interpolate_cube","Tick":13,"AnimatorData":"{\"Types\":[1],\"ParameterNames\":[\"Speed\"],\"Values\":[\"fast\"]}"})",
  };
  for (const char* json : cases) {
    // Clearing the log makes the count belong to this case alone, so each bad update must produce
    // exactly one line.
    log.clear();
    deliver(json);
    EXPECT_EQ(logged("Sync update dropped for cube :: "), 1u) << json;
    EXPECT_EQ(cube.bufferedUpdateCount(), 1u) << json;
  }
  // Four cases carry tick 13. Had one slipped into the buffer it would be due now and replace the
  // target, so ending on tick 12 with x at 5 proves that none did.
  tick(13);
  EXPECT_EQ(cube.target().Position.x, 5);
  EXPECT_EQ(cube.lastSysTick(), 12);
  EXPECT_EQ(before.Tick, 10) << "the target before was the start";
}

TEST_F(CorvaneSyncObjTest, AServerObjectListensInItsRoomOnlyWhileBothLive) {
  startManager(BuildType::isServer);
  auto room = std::make_unique<RecordingRoom>();
  CorvaneSyncObj& cube = addCube([](CorvaneSyncObj& c) {
    c.SyncOnserver = true;
    c.SyncWithInRoom = true;
  });
  // The flags ask for a room but none has been given yet, so starting the object registers
  // nothing.
  EXPECT_EQ(room->table.screenListenerCount("on_interpolate_cube"), 0u);
  cube.SetServerRoomInstance(*room);  // handed over after the object started
  ASSERT_EQ(room->table.screenListenerCount("on_interpolate_cube"), 1u);
  // The listener name is derived from the ID, so a rename has to remove the old entry as well as
  // add the new one; otherwise the object would answer to both names.
  cube.SetID("cube2");
  EXPECT_EQ(room->table.screenListenerCount("on_interpolate_cube"), 0u);
  EXPECT_EQ(room->table.screenListenerCount("on_interpolate_cube2"), 1u);

  manager->setServerTick(20);
  // Delivered through the room's own table: a server object in a room takes its updates from
  // there.
  room->table.CheckAndCallResponseMethod("on_interpolate_cube2", update(21, 64));
  tick(21);
  runner.frames(3);
  EXPECT_FLOAT_EQ(x(cube), 64) << "a server follows what its players send";
  runner.advance(0.1);
  ASSERT_FALSE(room->sent.empty());
  EXPECT_EQ(room->sent.back().Position.x, 64) << "and passes its view on";

  room.reset();  // the room goes before its object
  cube.gameObject().transform().setPosition({1, 1});
  runner.advance(0.1);  // nothing to send to, nothing to crash on

  CorvaneSyncObjGroup* group = nullptr;
  world.build([&] { group = &world.createObject("Room").addComponent<CorvaneSyncObjGroup>(); });
  group->Add(cube);
  // Adding the same object twice must leave one entry. After the object is destroyed, the group
  // has to drop it without being told, or it would hold a dangling pointer.
  group->Add(cube);
  EXPECT_EQ(group->SyncObjs().size(), 1u);
  world.destroy(cube.gameObject());
  runner.frames(1);
  EXPECT_TRUE(group->SyncObjs().empty());
}

TEST_F(CorvaneSyncObjTest, ADestroyedObjectTakesItsListenerOff) {
  startManager(BuildType::isClient);
  CorvaneSyncObj& cube = addCube();
  EXPECT_EQ(CorvaneResponseHandler::instance().screenListenerCount("on_interpolate_cube"), 1u);
  world.destroy(cube.gameObject());
  // Destruction takes effect during the frame. If the listener stayed in the table, the delivery
  // below would call into a destroyed component.
  runner.frames(1);
  EXPECT_EQ(CorvaneResponseHandler::instance().screenListenerCount("on_interpolate_cube"), 0u);
  deliver(update(3, 1));  // reaches no one
}

}  // namespace
}  // namespace Corvane
