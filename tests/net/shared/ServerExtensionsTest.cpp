/*
 * Checks the JSON conversion of described records: writing one with its base's keys first, reading
 * one back by exact key, and refusing text that is no such record. The derived record declared
 * here goes both ways, so inherited and own members are covered together.
 */
#include "net/shared/ServerBase.hpp"
#include "net/shared/ServerExtensions.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace Corvane {
namespace {

struct Tick : ServerBase {
  int serverTick = 0;
};
BOOST_DESCRIBE_STRUCT(Tick, (ServerBase), (serverTick))

TEST(ServerExtensions, WritesEveryKeyBaseFirstAndAMissingRecordAsNullObject) {
  Tick tick;
  tick.type = "Sync_Tick";
  tick.serverTick = 400;
  EXPECT_EQ(ServerExtensions::ToJson(tick), R"({"type":"Sync_Tick","ConnectionId":"","serverTick":400})");
  EXPECT_EQ(ServerExtensions::ToJson(static_cast<const Tick*>(nullptr)), "NULL OBJECT");
  // An empty shared_ptr gives the same fixed text as a null raw pointer. That text is not JSON for
  // a record: FromJson refuses it below.
  EXPECT_EQ(ServerExtensions::ToJson(std::shared_ptr<Tick>()), "NULL OBJECT");
}

TEST(ServerExtensions, ReadsByExactKeyIgnoringUnknownKeysAndLeavingMissingOnesAtDefault) {
  const auto base =
      ServerExtensions::FromJson<ServerBase>(R"({"type":"room_success","extra":[1,2],"connectionid":"x"})");
  EXPECT_EQ(base.type, "room_success");
  EXPECT_EQ(base.ConnectionId, "");  // keys match exactly, letter case included
  EXPECT_EQ(ServerExtensions::FromJson<Tick>(R"({"serverTick":7})").serverTick, 7);
}

TEST(ServerExtensions, TextThatIsNotTheRecordThrows) {
  EXPECT_THROW((void)ServerExtensions::FromJson<ServerBase>("[1]"), JsonReadError);
  EXPECT_THROW((void)ServerExtensions::FromJson<ServerBase>("NULL OBJECT"), JsonReadError);
  // The key matches but its value has the wrong type, which throws, whereas a missing key only
  // leaves the default.
  EXPECT_THROW((void)ServerExtensions::FromJson<Tick>(R"({"serverTick":"many"})"), JsonReadError);
}

}  // namespace
}  // namespace Corvane
