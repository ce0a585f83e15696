// The relay's stamp of the sender on a room message: the text as it came with one member
// set, or written out again when the text cannot be stamped in place. Either way the
// players read the same object with exactly one "ConnectionId", the registered sender.

#include "net/server/RelayRoom.hpp"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace Corvane::test {
namespace {

struct StampCase {
  const char* name;
  std::string sender;
  std::string message;
  std::string relayed;
};

class RelayStampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(RelayStampTest, SetsTheSenderOnceAndKeepsTheRest) {
  const StampCase& c = GetParam();
  const std::string relayed = RelayRoom::Stamped(c.message, c.sender);
  EXPECT_EQ(relayed, c.relayed);
  boost::json::value expected = boost::json::parse(c.message);
  expected.as_object()["ConnectionId"] = c.sender;
  EXPECT_EQ(boost::json::parse(relayed), expected);
  const boost::json::value top = boost::json::parse(relayed);
  std::size_t members = 0;
  for (const auto& member : top.as_object()) members += member.key() == "ConnectionId" ? 1 : 0;
  EXPECT_EQ(members, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RelayStampTest,
    ::testing::Values(
        StampCase{"EmptyIdFilled", "alice", R"({"type":"relay","ConnectionId":"","s":1})",
                  R"({"type":"relay","ConnectionId":"alice","s":1})"},
        StampCase{"ForeignIdReplaced", "alice", R"({"ConnectionId":"bob","t":2})", R"({"ConnectionId":"alice","t":2})"},
        StampCase{"MissingIdAddedLast", "alice", R"({"type":"chat","n":[1,{"k":"v"}]})",
                  R"({"type":"chat","n":[1,{"k":"v"}],"ConnectionId":"alice"})"},
        StampCase{"EmptyObject", "alice", "{}", R"({"ConnectionId":"alice"})"},
        StampCase{"NestedIdsAndQuotedTextLeftAlone", "alice",
                  R"({"a":{"ConnectionId":"x"},"b":"\"ConnectionId\":\"y\"","c":"x\\"})",
                  R"({"a":{"ConnectionId":"x"},"b":"\"ConnectionId\":\"y\"","c":"x\\","ConnectionId":"alice"})"},
        StampCase{"BackslashRunsBeforeQuotes", "alice", R"({"d":"a\\\"b\\","ConnectionId":""})",
                  R"({"d":"a\\\"b\\","ConnectionId":"alice"})"},
        StampCase{"ValueOfAnyKindReplacedWhole", "alice", R"({"ConnectionId":{"k":[1,"}]"]},"t":null})",
                  R"({"ConnectionId":"alice","t":null})"},
        StampCase{"LastScalarReplaced", "alice", R"({"t":1,"ConnectionId":-1.5e3})",
                  R"({"t":1,"ConnectionId":"alice"})"},
        StampCase{"SpacingKept", "alice", "{ \"type\" : \"chat\" ,\n \"ConnectionId\" : 7 }",
                  "{ \"type\" : \"chat\" ,\n \"ConnectionId\" : \"alice\" }"},
        // A key written with escapes may name the stamp's key: the object is written out again.
        StampCase{"EscapedKeyWrittenOut", "alice", R"({"Connection\u0049d":"bob","t":1})",
                  R"({"ConnectionId":"alice","t":1})"},
        StampCase{"RepeatedKeyWrittenOut", "alice", R"({"ConnectionId":"a","t":1,"ConnectionId":"b"})",
                  R"({"ConnectionId":"alice","t":1})"},
        StampCase{"SenderEscaped", R"(a"b\c)", R"({"t":1})", R"({"t":1,"ConnectionId":"a\"b\\c"})"}),
    [](const ::testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

TEST(RelayStamp, TextsThatAreNoObjectPassAsTheyCame) {
  for (const std::string text : {R"(["type","chat"])", R"("text")", R"({"type":"chat")"}) {
    EXPECT_EQ(RelayRoom::Stamped(text, "alice"), text);
  }
}

}  // namespace
}  // namespace Corvane::test
