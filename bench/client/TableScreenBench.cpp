// The table screen under play: six seats and a 14-card hand, N cycles of one regroup (a card
// dragged onto another group) and one discard (a card dragged onto the open pile), with the
// server's answers fed back as recorded messages and a new deal every 100 cycles. Game time
// is virtual (each frame is 1/60 s of the table's clocks); what is timed is the real time the
// client spends: from the input (the finger's release) to the message leaving the client, and
// each frame. Objects and resident memory are counted at every new deal.
//
//   table_screen_bench [--cycles N]

#include "app/GeneralFX.hpp"
#include "common/json/JsonRecord.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/headless/HeadlessServices.hpp"
#include "engine/services/loop/ServicesFrameHook.hpp"
#include "net/client/Room.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/table/GameScene.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "session/LocalVariable.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Velmora;
using namespace Velmora::Rummy;
using Clock = std::chrono::steady_clock;
using tp::engine::Vec2;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Figures kept in memory written once up front, so that recording them does not show as
// growth of the table's memory.
class Samples {
 public:
  void prepare(std::size_t capacity) { values_.assign(capacity, 0.0); }
  void push_back(double value) {
    if (size_ < values_.size()) values_[size_++] = value;
  }
  void clear() { size_ = 0; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::vector<double> values() const {
    return {values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(size_)};
  }

 private:
  std::vector<double> values_;
  std::size_t size_ = 0;
};

class Bench {
 public:
  Bench() {
    LocalVariable::serverID = "me";
    auto& holder = world.createObject("GeneralManager");
    holder.markPersistent();
    holder.addComponent<GeneralFX>(headless.services());
    GameSceneSetup setup;
    setup.room = [this] { return room; };
    setup.send = [this](const std::string& json) {
      if (waitingFor.empty()) return;
      if (json.find("\"type\":\"" + waitingFor + "\"") != std::string::npos) {
        latencies.push_back(ms(Clock::now() - inputAt));
        latencyFrames.push_back(static_cast<double>(framesRun - inputFrame));
        waitingFor.clear();
      }
    };
    setup.closeTable = [] {};
    GameScene::Register(world, headless.services(), setup);
    world.screens().load(GameScene::kName);
    frames(2);
  }

  void frame() {
    const auto start = Clock::now();
    world.loop().runFrame();
    frameTimes.push_back(ms(Clock::now() - start));
    ++framesRun;
    virtualClock.advance(1.0 / 60.0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void feed(const std::string& type, std::string json) {
    room->responseHandler().CheckAndCallResponseMethod(type, json);
    frame();
  }
  template <class Record>
  void feedRecord(const std::string& type, Record record) {
    record.type = type;
    feed(type, tp::json::toJson(record));
  }

  MultiplayeScenetable& table() { return *world.find("RoomManager")->getComponent<MultiplayeScenetable>(); }
  MultiplayerScenePlayer& localSeat() {
    return *world.find("RoomManager")->getComponent<MultiplayerSceneManager>()->Players[0];
  }

  void deal(int number) {
    TableInfo info;
    info.roundIndex = number;
    info.gameHistoryId = number;
    info.jokerCards = {"JJ", "8S"};
    info.droppedCards = {"3S"};
    static const char* ids[6] = {"me", "p1", "p2", "p3", "p4", "p5"};
    std::vector<std::string> hand = {"AH", "2H", "3H", "5D", "6D", "7D", "9S", "9C", "9H", "KS", "QS", "4C", "7C"};
    for (const char* id : ids) {
      PlayerData p;
      p.playerServerId = id;
      p.playerName = id;
      if (std::strcmp(id, "me") == 0) p.playerCards = hand;
      info.players.push_back(p);
    }
    feedRecord("table_info", info);
    for (int i = 0; i < 60 * 12; ++i) frame();
  }

  // The player's turn with the closed deck's `card` drawn: 14 cards in hand.
  void drawTurn(const std::string& card) {
    Rummy::Clock tick;
    tick.PlayerId = "other";
    tick.ClockTime = 20;
    tick.Totaltime = 30;
    feedRecord("clock", tick);
    tick.PlayerId = "me";
    feedRecord("clock", tick);
    table().OnDeckSelect();
    MadePlay drawn;
    drawn.playerId = "me";
    drawn.CardFromDeck = card;
    drawn.isDrawFromDeck = true;
    drawn.droppedCards = {"3S"};
    feedRecord("draw_card", drawn);
    frames(40);
  }

  CardManager* firstCardOfGroup(std::size_t group) {
    auto groups = table().cardGroups();
    if (group >= groups.size()) return nullptr;
    for (std::size_t i = 0; i < groups[group]->cardCount(); ++i) {
      CardManager* card = groups[group]->cardAt(i);
      if (!card->gameObject().compareTag("placeholder")) return card;
    }
    return nullptr;
  }

  // A finger drag; the clock for the latency starts at the release.
  void drag(CardManager& card, Vec2 target, const std::string& expected) {
    const Vec2 start = card.transform().position();
    pointer.down(start);
    pointer.move({start.x + 20.0f, start.y + 20.0f});
    frames(2);
    const Vec2 drop{target.x, target.y - GameScene::kCardHeight * 0.25f};
    pointer.move(drop);
    frame();
    waitingFor = expected;
    inputAt = Clock::now();
    inputFrame = framesRun;
    pointer.up(drop);
    for (int i = 0; i < 120 && !waitingFor.empty(); ++i) frame();
    if (!waitingFor.empty()) {
      ++missed;
      waitingFor.clear();
    }
    frames(5);
  }

  void cycle(int index) {
    drawTurn(index % 2 == 0 ? "KD" : "QD");
    // Regroup: the first card of group 0 onto the right part of group 1's first card.
    CardManager* moving = firstCardOfGroup(0);
    CardManager* onto = firstCardOfGroup(1);
    if (moving != nullptr && onto != nullptr) {
      drag(*moving, onto->PositionAreas[1]->transform().worldRect().center(), "update_card_group");
    }
    // Discard the drawn card onto the open pile, then the server's confirmation.
    const std::string drawn = index % 2 == 0 ? "KD" : "QD";
    CardManager* card = nullptr;
    for (CardgroupManager* group : table().cardGroups()) {
      for (std::size_t i = 0; i < group->cardCount() && card == nullptr; ++i) {
        if (group->cardAt(i)->cardCode() == drawn) card = group->cardAt(i);
      }
    }
    if (card == nullptr) {
      ++missed;
      return;
    }
    const Vec2 pile = world.find("Canvas/Table/OpenPileArea")->transform().worldRect().center();
    drag(*card, pile, "drop_card");
    CardRemove removed;
    removed.playerId = "me";
    removed.Cardname = drawn;
    removed.cardpos = "0_0";
    removed.isDragged = true;
    removed.droppedCards = {"3S", drawn};
    feedRecord("drop_card", removed);
    frames(90);
  }

  std::size_t objectCount() const { return world.objectCount(); }

  tp::engine::VirtualClock virtualClock;
  tp::engine::World world{virtualClock, {1920.0f, 1080.0f}};
  tp::engine::PointerInput pointer{world};
  tp::engine::HeadlessServices headless{[this] { return virtualClock.now(); }};
  tp::engine::ServicesFrameHook frameHook{world.loop(), headless.services()};
  std::shared_ptr<Corvane::Room> room =
      std::make_shared<Corvane::Room>("bench", std::map<std::string, std::string>{}, std::vector<std::string>{});
  Samples frameTimes;
  Samples latencies;
  Samples latencyFrames;
  std::uint64_t framesRun = 0;
  std::uint64_t inputFrame = 0;
  std::string waitingFor;
  Clock::time_point inputAt;
  int missed = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int cycles = 1000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--cycles") == 0) cycles = std::max(1, std::atoi(argv[i + 1]));
  }
  spdlog::set_level(spdlog::level::warn);
  Bench bench;
  bench.frameTimes.clear();
  // Room for every figure up front, so the figures' own growth does not show as the table's.
  bench.frameTimes.prepare(static_cast<std::size_t>(cycles) * 200 + 20000);
  bench.latencies.prepare(static_cast<std::size_t>(cycles) * 2);
  bench.latencyFrames.prepare(static_cast<std::size_t>(cycles) * 2);
  std::vector<std::size_t> objects;
  std::vector<long> memory;
  int deal = 0;
  for (int c = 0; c < cycles; ++c) {
    if (c % 100 == 0) {
      bench.headless.audio.clearEvents();  // the headless audio's own record of every clip played
      bench.deal(++deal);
      objects.push_back(bench.objectCount());
      memory.push_back(residentKiB());
      if (c == 0) bench.frameTimes.clear();  // the first deal builds the screen's caches
    }
    bench.cycle(c);
  }
  bench.headless.audio.clearEvents();
  bench.deal(++deal);
  objects.push_back(bench.objectCount());
  memory.push_back(residentKiB());

  std::printf("table screen, %d regroup + discard cycles, 6 seats, 14-card hand, %d deals\n", cycles, deal);
  std::printf("  input -> message leaves: p50 %.3f ms  p99 %.3f ms  max %.3f ms  (%zu messages, %d missed)\n",
              percentile(bench.latencies.values(), 0.5), percentile(bench.latencies.values(), 0.99),
              percentile(bench.latencies.values(), 1.0), bench.latencies.size(), bench.missed);
  std::printf("  frames until it leaves:   p50 %.0f  p99 %.0f  max %.0f  (at 60 frames a second)\n",
              percentile(bench.latencyFrames.values(), 0.5), percentile(bench.latencyFrames.values(), 0.99),
              percentile(bench.latencyFrames.values(), 1.0));
  std::printf("  frame time:               p50 %.3f ms  p99 %.3f ms  max %.3f ms  (%zu frames)\n",
              percentile(bench.frameTimes.values(), 0.5), percentile(bench.frameTimes.values(), 0.99),
              percentile(bench.frameTimes.values(), 1.0), bench.frameTimes.size());
  std::printf("  objects at each deal:     ");
  for (std::size_t n : objects) std::printf("%zu ", n);
  std::printf("\n  resident KiB at each deal: ");
  for (long kib : memory) std::printf("%ld ", kib);
  std::printf("\n");
  return bench.missed == 0 ? 0 : 1;
}
