/*
 * Exercises the tables that map a message type to listeners, and the log lines they write.
 * Listeners come in two groups, per screen and permanent, and a raised ScreenChangeNotice empties
 * the screen group. The notice, the log and the layer table are shared by the whole process, so
 * the fixture resets them around each of its tests. Listeners append to calls and log lines go to
 * log, which lets a test check order as well as content. The last test covers NetLog by itself.
 */
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ResponseHandler.hpp"
#include "net/shared/ScreenChangeNotice.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {
namespace {

class ResponseHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenChangeNotice::reset();
    NetLog::reset();
    // The subscriber points at this fixture object, so TearDown has to reset NetLog before the
    // object is destroyed.
    NetLog::subscribe([this](NetLog::Level, const std::string& line) { log.push_back(line); });
  }
  void TearDown() override {
    CorvaneResponseHandler::reset();
    ScreenChangeNotice::reset();
    NetLog::reset();
  }

  // A listener object whose method records what it was called with.
  struct Recorder {
    // Points at the fixture's list, so several recorders write into one sequence and their order
    // can be compared.
    std::vector<std::string>* calls;
    std::string name;
    void onMessage(const std::string& json) { calls->push_back(name + ":" + json); }
  };

  std::vector<std::string> calls;
  std::vector<std::string> log;
};

TEST_F(ResponseHandlerTest, ScreenListenersWinUntilTheScreenChangesThenPermanentOnesRun) {
  ResponseHandler table;
  Recorder screen{&calls, "screen"};
  Recorder permanent{&calls, "permanent"};
  // Registered first on purpose: the screen listener wins by its group, not by the order of
  // registration.
  table.AddPermanentResponseListener("draw", {&permanent, &Recorder::onMessage});
  table.AddResponseListener("draw", {&screen, &Recorder::onMessage});

  table.CheckAndCallResponseMethod("draw", "{1}");
  EXPECT_EQ(calls, (std::vector<std::string>{"screen:{1}"}));

  ScreenChangeNotice::raise();
  EXPECT_EQ(log.back(), " ALL Listners Removed");
  // With the screen group empty, the same type now falls through to the permanent listener.
  table.CheckAndCallResponseMethod("draw", "{2}");
  EXPECT_EQ(calls, (std::vector<std::string>{"screen:{1}", "permanent:{2}"}));
}

TEST_F(ResponseHandlerTest, RegisteringTheSameListenerTwiceKeepsOneEntryNowLast) {
  ResponseHandler table;
  Recorder first{&calls, "first"};
  Recorder second{&calls, "second"};
  table.AddResponseListener("t", {&first, &Recorder::onMessage});
  table.AddResponseListener("t", {&second, &Recorder::onMessage});
  table.AddResponseListener("t", {&first, &Recorder::onMessage});
  EXPECT_EQ(table.screenListenerCount("t"), 2u);
  table.CheckAndCallResponseMethod("t", "x");
  // The second registration of first moved it behind second instead of adding a third entry.
  EXPECT_EQ(calls, (std::vector<std::string>{"second:x", "first:x"}));

  // Keyed lambdas compare by their key; a lambda without a key never equals another.
  int hits = 0;
  table.AddPermanentResponseListener("k", {this, "count", [&](const std::string&) { ++hits; }});
  table.AddPermanentResponseListener("k", {this, "count", [&](const std::string&) { ++hits; }});
  table.AddPermanentResponseListener("k", [&](const std::string&) { hits += 10; });
  table.AddPermanentResponseListener("k", [&](const std::string&) { hits += 10; });
  table.CheckAndCallResponseMethod("k", "{}");
  // The two keyed lambdas share owner and name, so they count as one entry and add 1. The two
  // without a key stay separate and add 10 each.
  EXPECT_EQ(hits, 21);
}

TEST_F(ResponseHandlerTest, AFailingListenerDoesNotStopTheNextOne) {
  ResponseHandler table;
  // Registered first so that its exception would keep the second listener from running if dispatch
  // let it through.
  table.AddPermanentResponseListener("t", [](const std::string&) { throw std::runtime_error("boom"); });
  table.AddPermanentResponseListener("t", [&](const std::string& json) { calls.push_back(json); });
  table.CheckAndCallResponseMethod("t", "after");
  EXPECT_EQ(calls, (std::vector<std::string>{"after"}));
  // The exception isn't lost: its text ends up in the log.
  EXPECT_NE(log.back().find("boom"), std::string::npos);
}

TEST_F(ResponseHandlerTest, RemovalAndUnknownTypes) {
  ResponseHandler table;
  table.AddPermanentResponseListener("p", [&](const std::string&) { calls.push_back("p"); });
  table.CheckAndCallResponseMethod("nobody", "{}");  // dropped without error
  // Removing a type that was never registered is allowed and changes nothing.
  table.RemoveListener("unknown");
  table.RemoveListener("p");
  table.CheckAndCallResponseMethod("p", "{}");
  EXPECT_TRUE(calls.empty());

  table.AddResponseListener("s", [&](const std::string&) { calls.push_back("s"); });
  table.AddPermanentResponseListener("s", [&](const std::string&) { calls.push_back("ps"); });
  // Clears both groups; with only the screen group gone, the permanent listener would have
  // answered with ps.
  table.RemoveAllListener();
  table.CheckAndCallResponseMethod("s", "{}");
  EXPECT_TRUE(calls.empty());
}

TEST_F(ResponseHandlerTest, TypesCompareExactly) {
  ResponseHandler table;
  table.AddPermanentResponseListener("Draw", [&](const std::string&) { calls.push_back("Draw"); });
  table.CheckAndCallResponseMethod("draw", "{}");
  EXPECT_TRUE(calls.empty());
}

TEST_F(ResponseHandlerTest, AListenerThatChangesTheListDuringDispatchSeesTheOldList) {
  ResponseHandler table;
  table.AddPermanentResponseListener("t", [&](const std::string&) {
    calls.push_back("first");
    // The removal happens while the list is being called. Dispatch must go on with the listeners
    // it started with, so second still runs once.
    table.RemoveListener("t");
  });
  table.AddPermanentResponseListener("t", [&](const std::string&) { calls.push_back("second"); });
  table.CheckAndCallResponseMethod("t", "{}");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ResponseHandlerTest, LayerTableLogsUnknownTypesAndItsOwnScreenChangeText) {
  // This table is a shared instance, which is why TearDown resets it.
  ResponseHandler& table = CorvaneResponseHandler::instance();
  table.CheckAndCallResponseMethod("PING", "{}");
  EXPECT_EQ(log.back(), "Function called for type : PING");
  table.AddResponseListener("x", [](const std::string&) {});
  ScreenChangeNotice::raise();
  // The text has no leading space here, unlike the line a plain ResponseHandler logs, so the two
  // tables can be told apart in the log.
  EXPECT_EQ(log.back(), "ALL Listners Removed");
}

TEST_F(ResponseHandlerTest, ADestroyedRoomTableNoLongerHearsScreenChanges) {
  {
    ResponseHandler room;
    room.AddResponseListener("x", [](const std::string&) {});
  }
  // The room table is gone by now, so its destructor must have ended its subscription; otherwise
  // the notice would call into a dead object.
  ScreenChangeNotice::raise();  // must not touch the destroyed table
  EXPECT_TRUE(log.empty() || log.back() != " ALL Listners Removed");
}

}  // namespace
}  // namespace Corvane

namespace {

// Log lines are checked as subscribers receive them, so the value of playerToken must already be
// masked there. Switching data lines off drops Log calls but lets Error calls through.
TEST(NetLogLines, DataLinesCanBeSwitchedOffErrorsNever) {
  Corvane::NetLog::reset();
  std::vector<std::string> lines;
  Corvane::NetLog::subscribe([&](Corvane::NetLog::Level, const std::string& line) { lines.push_back(line); });
  Corvane::NetLog::Log(R"(shown {"playerToken":"abc"})");
  Corvane::NetLog::setDataLinesEnabled(false);
  EXPECT_FALSE(Corvane::NetLog::dataLinesEnabled());
  Corvane::NetLog::Log("dropped");
  Corvane::NetLog::Error("error still out");
  // The switch belongs to the process, so without this reset later tests would run with data lines
  // off.
  Corvane::NetLog::reset();
  EXPECT_TRUE(Corvane::NetLog::dataLinesEnabled()) << "reset turns data lines back on";
  EXPECT_EQ(lines, (std::vector<std::string>{R"(shown {"playerToken":"***"})", "error still out"}));
}

}  // namespace
