/*
 * Runs a Table inside the test's own thread, without sockets or real waiting. makeTable comes
 * first; join then adds a member to the room and tells the table, and send passes a record to the
 * table as that member's message. The table answers through RecordingRoom, whose list to() and
 * last() search. Clocks and computer players move on only while advance or advanceUntil runs.
 */
#pragma once
// A table on the virtual clock with a recording room: members are plain ids, every message
// the table sends is kept per recipient, and a seeded source stands in for the system's
// randomness so a run repeats exactly.

#include "table/Table.hpp"

#include "fuzz/table/SeededRandom.hpp"

#include "common/json/JsonRecord.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "rummy/rules/CardGroupText.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tp::table::test {

using fuzz::SeededRandom;

struct Sent {
  std::string to;
  std::string json;
  // Parses the whole text on each call and throws if there is no string field "type".
  [[nodiscard]] std::string type() const {
    auto v = boost::json::parse(json);
    return std::string(v.as_object().at("type").as_string());
  }
};

class RecordingRoom final : public TableOutput {
 public:
  const std::vector<std::string>& members() const override { return roster; }
  void sendTo(const std::string& member, const std::string& json) override { sent.push_back({member, json}); }
  void sendToAll(const std::string& json) override {
    for (const auto& m : roster) sent.push_back({m, json});
  }
  void sendToAllExcept(const std::string& except, const std::string& json) override {
    for (const auto& m : roster) {
      if (m != except) sent.push_back({m, json});
    }
  }
  // The member leaves the roster before the table is told, so whatever the table then sends to all
  // no longer reaches it.
  void removeMember(const std::string& member) override {
    std::erase(roster, member);
    removed.push_back(member);
    if (table) table->memberLeft(member);
  }
  void setOpen(bool value) override { open = value; }
  void destroyRoom() override { destroyed = true; }

  std::vector<std::string> roster;
  std::vector<Sent> sent;
  std::vector<std::string> removed;
  bool open = true;
  bool destroyed = false;
  Table* table = nullptr;
};

// Short clocks so a whole game runs in a few virtual minutes.
inline TableSettings fastSettings() {
  TableSettings s;
  s.turnSeconds = 8;
  // Has to stay below turnSeconds.
  s.alertClockSeconds = 3;
  s.extraTimeSeconds = 0;
  s.finishSeconds = 8;
  s.declareSeconds = 8;
  s.waitForPlayersSeconds = 2;
  s.prepareSeconds = 1;
  s.dealAnimationSeconds = 1;
  s.resultPauseSeconds = 1;
  s.nextGameSeconds = 2;
  s.nextGameSecondsPool = 2;
  s.closeAfterGameSeconds = 2;
  s.forceCloseSeconds = 2;
  s.botFirstDropPoints = 0;  // computer players play every deal out
  s.botThinkMinSeconds = 0.2;
  s.botThinkMaxSeconds = 0.6;
  s.auditLogPath = "";
  return s;
}

class TableFixture : public ::testing::Test {
 protected:
  void makeTable(const std::map<std::string, std::string>& parameters, TableSettings settings = fastSettings(),
                 std::uint64_t seed = 7) {
    // Created before the table, which is given a reference to it. The same seed and the same steps
    // give the same deals.
    random = std::make_unique<SeededRandom>(seed);
    std::string why;
    auto config = tableConfigFor(settings, parameters, &why);
    ASSERT_TRUE(config) << why;
    loop.setTargetFrameRate(20);
    // The audit pointer is null unless the test filled audit before calling makeTable.
    table = std::make_unique<Table>(*config, "R1", room, loop, *random, audit.get());
    room.table = table.get();
  }

  void join(const std::string& id) {
    // Added first, so messages the table sends while handling the join reach the newcomer too.
    room.roster.push_back(id);
    table->memberJoined(id);
  }

  template <class Record>
  Table::Outcome send(const std::string& from, const std::string& type, Record record) {
    record.type = type;
    return table->receive(from, type, json::toJson(record));
  }
  Table::Outcome sendText(const std::string& from, const std::string& type, const std::string& text) {
    return table->receive(from, type, text);
  }

  void advance(double seconds) { runner.advance(seconds); }

  // Advances in small steps until `done` holds (or the virtual time runs out).
  template <class F>
  bool advanceUntil(F&& done, double limitSeconds) {
    // The condition runs before each 0.1-second step, two frames at 20 per second, and once more
    // at the end. Tests also use it to make the players' moves.
    for (double t = 0; t < limitSeconds; t += 0.1) {
      if (done()) return true;
      advance(0.1);
    }
    return done();
  }

  std::vector<Sent> to(const std::string& member, const std::string& type = "") const {
    std::vector<Sent> out;
    for (const auto& s : room.sent) {
      if (s.to == member && (type.empty() || s.type() == type)) out.push_back(s);
    }
    return out;
  }

  template <class Record>
  Record last(const std::string& member, const std::string& type) const {
    auto all = to(member, type);
    EXPECT_FALSE(all.empty()) << "no " << type << " to " << member;
    // Lets the test go on with a default record after the failure is noted, instead of
    // dereferencing nothing.
    if (all.empty()) return Record{};
    return *json::fromJson<Record>(all.back().json);
  }

  tp::engine::VirtualClock clock;
  tp::engine::FrameLoop loop{clock};
  tp::engine::VirtualRunner runner{loop, clock};
  RecordingRoom room;
  std::unique_ptr<SeededRandom> random;
  std::unique_ptr<AuditLog> audit;
  // Declared last so that it is destroyed first, while the room, loop and random source it uses
  // still exist.
  std::unique_ptr<Table> table;
};

}  // namespace tp::table::test
