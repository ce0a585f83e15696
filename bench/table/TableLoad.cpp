// The load driver of the table server: many tables of six load-generator players on real
// sockets against one game server. Each player plays as the computer players do (the hand
// optimizer picks draws, discards and shows) after a think time, so the server runs whole
// deals: clocks, echoes, results. Reports the server's CPU per move, the latency from a
// move's send to the last player's receipt of its echo, and the server's memory per table.
// The sockets are read and written on the I/O threads, which only keep the players' views,
// time the receipts and send; the optimizer runs on decider threads of its own, so the timing
// never waits behind the load generator's own choices.
// The tables start spread over --ramp seconds, as tables of people do, so their clocks do not
// tick in step.
//   tp-table-load --port P --pid PID [--tables 1000] [--seconds 30] [--threads 6] [--deciders 6]
//                 [--think 1.0] [--think-spread 0] [--ramp 2.0]
// --think-spread s draws each think uniformly from think x [1 - s, 1 + s] (0: every think is
// exactly --think, which keeps the tables' turns in step).
// Seats players as the game server's master would (TP_LINK_SECRET holds the link secret).
// Ends with one "RESULT ..." line of key=value pairs.

#include "bench/common/LoadDriver.hpp"
#include "table/BotPolicy.hpp"
#include "table/HandVerdict.hpp"
#include "table/Table.hpp"

#include "common/json/JsonRecord.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfoFields.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/Packet.hpp"
#include "net/shared/ReceiveBuffer.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/rules/CardGroupText.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using Corvane::Packet;
using Corvane::ReceiveBuffer;
using tp::bench::connectLoopback;
using tp::bench::cpuSeconds;
using tp::bench::frameOf;
using tp::bench::loopbackRoom;
using tp::bench::MasterLink;
using tp::bench::nowNs;
using tp::bench::percentileMs;
using tp::bench::raiseFileLimit;
using tp::bench::rssKb;
using tp::bench::writeAll;
using namespace Velmora::Rummy;

namespace {

constexpr int kSeats = 6;

// A free points table's join_room, as the master server sends it.
void fillJoin(Corvane::FindRoom& request, const std::string& player) {
  request.ConnectionId = player;
  request.maxPlayers = kSeats;
  request.removePlayerTime = 120;
  request.parameters = {
      {"game_type", "points"}, {"max_players", "6"}, {"wait_time", "1"}, {"remove_player_time", "120"}};
}

// The move of a table whose echo is being timed.
struct TimedMove {
  std::string type;
  std::string playerId;
  std::int64_t sentNs = 0;
  int receipts = 0;
};

struct TableState {
  std::string roomId;
  TimedMove move;
};

enum class Next { Nothing, Draw, Discard, Declare };

struct Player;

// One choice of a player, made by a decider from a copy of the player's view: the messages
// to send (the first one timed when `timedType` is set) go back to the player's I/O thread.
struct Decision {
  Player* player = nullptr;
  std::uint64_t ticket = 0;  // the player's plan this answers; an older one is dropped
  Next next = Next::Nothing;
  std::string playerId;
  tp::table::BotView view;
  std::string timedType;
  std::vector<std::string> texts;
  bool declares = false;  // a finish that also sends the declaration
};

struct Player {
  int fd = -1;
  std::string id;
  TableState* table = nullptr;
  std::int32_t slot = 0;
  bool registered = false;
  bool ready = false;        // has said hello to its table
  std::int64_t helloAt = 0;  // tables start spread over the ramp, as tables of people would
  std::vector<std::uint8_t> out;
  ReceiveBuffer frames{1 << 20};
  // What this seat knows.
  std::vector<std::string> hand;
  std::string openTop;
  DealJokers jokers;
  bool firstTurn = true;
  std::string turnOf;
  // The planned action, sent at `nextAt` once its decision is back.
  Next next = Next::Nothing;
  std::int64_t nextAt = 0;
  std::uint64_t ticket = 0;
  std::optional<Decision> decided;
  std::int64_t lastPing = 0;
  bool declared = false;
};

struct Stats {
  std::vector<std::uint32_t> latencyUs;       // to the last of the six receipts
  std::vector<std::uint32_t> firstReceiptUs;  // to the first: the server's part without the fan-out
  std::int64_t deliveriesInWindow = 0;        // table messages received, of every kind
  std::int64_t deliveryBytesInWindow = 0;
  std::int64_t moves = 0;
  std::int64_t movesInWindow = 0;
  std::int64_t deals = 0;
  std::int64_t lateDecisions = 0;              // decisions back after their think time ended (the deciders fell behind)
  std::array<std::int64_t, 100> clockPhase{};  // one seat per table: clock receipts per 10 ms of the second
};

struct Shared {
  std::atomic<bool> stop{false};
  std::atomic<int> ready{0};
  std::atomic<std::int64_t> windowStart{0};
  std::atomic<std::int64_t> windowEnd{0};
  std::int64_t thinkNs = 1'000'000'000;
  double thinkSpread = 0;
};

// Seconds the server's main thread (the one running every table) spent waiting for its core
// while runnable: other programs on the server's core show here, not as table cost.
double runQueueSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
  double running = 0, waiting = 0;
  in >> running >> waiting;
  return waiting / 1e9;
}

void flush(Player& p) {
  while (!p.out.empty()) {
    const ssize_t n = ::send(p.fd, p.out.data(), p.out.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    p.out.erase(p.out.begin(), p.out.begin() + n);
  }
}

void say(Player& p, const std::string& text) {
  Packet packet(5);
  packet.Write(p.table->roomId);
  packet.Write(text);
  const auto bytes = frameOf(packet);
  p.out.insert(p.out.end(), bytes.begin(), bytes.end());
  flush(p);
}

void sendMove(Player& p, const std::string& type, const std::string& text, Shared& shared, Stats& stats) {
  const std::int64_t t = nowNs();
  p.table->move = TimedMove{type, p.id, t, 0};
  ++stats.moves;
  if (t >= shared.windowStart && t < shared.windowEnd) ++stats.movesInWindow;
  say(p, text);
}

tp::table::BotView viewOf(const Player& p) {
  tp::table::BotView view;
  view.hand = p.hand;
  view.openTop = p.openTop;
  view.jokers = p.jokers;
  view.firstTurn = p.firstTurn;
  return view;
}

// On a decider thread: the optimizer's choice for the view, as the texts to send.
void decide(Decision& d, tp::table::BotPolicy& policy) {
  const std::string& id = d.playerId;
  if (d.next == Next::Draw) {
    d.timedType = "draw_card";
    d.texts = {R"({"type":"draw_card","playerId":")" + id + R"(","isDrawFromDeck":)" +
               (policy.drawsOpenTop(d.view) ? "false" : "true") + "}"};
  } else if (d.next == Next::Discard) {
    const auto choice = policy.discard(d.view);
    const bool finish = choice.finish && tp::table::isValidShow(choice.groupsAfter, d.view.jokers);
    const std::string groups = tp::json::toJson(convertLLtoString(choice.groupsAfter));
    d.timedType = finish ? "finish_cards" : "drop_card";
    d.texts = {R"({"type":")" + d.timedType + R"(","playerId":")" + id + R"(","Cardname":")" + choice.card +
               R"(","cardpos":"0_0","cardGroups":)" + groups + "}"};
    if (finish) d.texts.push_back(R"({"type":"declare_cards","playerId":")" + id + R"(","cardGroups":)" + groups + "}");
    d.declares = finish;
  } else if (d.next == Next::Declare) {
    d.declares = true;
    d.texts = {R"({"type":"declare_cards","playerId":")" + id + R"(","cardGroups":)" +
               tp::json::toJson(convertLLtoString(policy.declaration(d.view))) + "}"};
  }
}

// On the player's I/O thread, at the end of the think time: sends what was decided, if the
// seat is still where the decision found it.
void sendDecided(Player& p, Shared& shared, Stats& stats) {
  const Decision d = std::move(*p.decided);
  p.decided.reset();
  p.next = Next::Nothing;
  const std::size_t cards = p.hand.size();
  const bool still = (d.next == Next::Draw && cards == 13) || (d.next == Next::Discard && cards == 14) ||
                     (d.next == Next::Declare && !p.declared && cards == 13);
  if (!still) return;
  for (std::size_t i = 0; i < d.texts.size(); ++i) {
    if (i == 0 && !d.timedType.empty()) sendMove(p, d.timedType, d.texts[i], shared, stats);
    else say(p, d.texts[i]);
  }
  if (d.declares) p.declared = true;
}

// The optimizer's threads: decisions queue here and go back to the I/O thread that asked.
class Deciders {
 public:
  using Answer = std::function<void(Decision&&)>;

  explicit Deciders(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
  }
  ~Deciders() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }
  Deciders(const Deciders&) = delete;
  Deciders& operator=(const Deciders&) = delete;

  void submit(Decision d, Answer* answer) {
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back(std::move(d), answer);
    }
    ready_.notify_one();
  }

 private:
  void run() {
    tp::table::BotPolicy policy(0);
    for (;;) {
      std::pair<Decision, Answer*> job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      decide(job.first, policy);
      (*job.second)(std::move(job.first));
    }
  }

  std::mutex mutex_;  // guards queue_ and stop_
  std::condition_variable ready_;
  std::deque<std::pair<Decision, Answer*>> queue_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// Plans the player's next action: the decision is asked for now, the move goes out after
// the think time.
struct Planner {
  Deciders& deciders;
  Deciders::Answer* answer;
  std::int64_t thinkNs;
  double thinkSpread;          // each think is thinkNs times 1 +- up to this
  std::minstd_rand* thinking;  // the I/O thread's own

  void operator()(Player& p, Next next, std::int64_t now) const {
    p.next = next;
    const double u = std::uniform_real_distribution<double>(-1.0, 1.0)(*thinking);
    p.nextAt = now + static_cast<std::int64_t>(static_cast<double>(thinkNs) * (1.0 + thinkSpread * u));
    p.decided.reset();
    Decision d;
    d.player = &p;
    d.ticket = ++p.ticket;
    d.next = next;
    d.playerId = p.id;
    d.view = viewOf(p);
    deciders.submit(std::move(d), answer);
  }
};

std::string typeOf(const std::string& text) {
  const auto at = text.find(R"("type":")");
  if (at == std::string::npos) return {};
  const auto end = text.find('"', at + 8);
  return text.substr(at + 8, end - at - 8);
}

void onTableMessage(Player& p, const std::string& text, const Planner& plan, Shared& shared, Stats& stats,
                    std::int64_t now) {
  const std::string type = typeOf(text);
  TimedMove& move = p.table->move;
  if (type == move.type && !move.playerId.empty() &&
      text.find(R"("playerId":")" + move.playerId + "\"") != std::string::npos) {
    const bool timed = move.sentNs >= shared.windowStart && move.sentNs < shared.windowEnd;
    if (++move.receipts == 1 && timed)
      stats.firstReceiptUs.push_back(static_cast<std::uint32_t>((now - move.sentNs) / 1000));
    if (move.receipts == kSeats) {
      if (timed) stats.latencyUs.push_back(static_cast<std::uint32_t>((now - move.sentNs) / 1000));
      move.playerId.clear();
    }
  }
  if (type == "table_info") {
    const auto ti = tp::json::fromJson<TableInfo>(text);
    if (!ti) return;
    for (const auto& pd : ti->players) {
      if (pd.playerServerId == p.id && !pd.playerCards.empty()) {
        p.hand = pd.playerCards;
        p.firstTurn = true;
        p.declared = false;
      }
    }
    p.jokers = DealJokers{ti->jokerCards, ti->papluCards};
    p.openTop = ti->droppedCards.empty() ? "" : ti->droppedCards.back();
  } else if (type == "clock") {
    if (p.id.back() == '0' && now >= shared.windowStart && now < shared.windowEnd)
      ++stats.clockPhase[static_cast<std::size_t>((now % 1'000'000'000) / 10'000'000)];
    const auto clock = tp::json::fromJson<Velmora::Rummy::Clock>(text);
    if (!clock) return;
    if (clock->PlayerId != p.turnOf) {
      p.turnOf = clock->PlayerId;
      if (p.turnOf == p.id && p.hand.size() == 13) plan(p, Next::Draw, now);
    }
  } else if (type == "draw_card") {
    const auto draw = tp::json::fromJson<MadePlay>(text);
    if (!draw) return;
    p.openTop = draw->droppedCards.empty() ? "" : draw->droppedCards.back();
    if (draw->playerId == p.id && !draw->CardFromDeck.empty()) {
      p.hand.push_back(draw->CardFromDeck);
      plan(p, Next::Discard, now);
    }
  } else if (type == "drop_card") {
    const auto drop = tp::json::fromJson<CardRemove>(text);
    if (!drop) return;
    p.openTop = drop->droppedCards.empty() ? "" : drop->droppedCards.back();
    if (drop->playerId == p.id) {
      auto it = std::find(p.hand.begin(), p.hand.end(), drop->Cardname);
      if (it != p.hand.end()) p.hand.erase(it);
      p.firstTurn = false;
    }
  } else if (type == "finish_cards") {
    if (text.find(R"("playerId":")" + p.id + "\"") != std::string::npos) {
      const auto at = text.find(R"("Cardname":")");
      const std::string card = text.substr(at + 12, 2);
      auto it = std::find(p.hand.begin(), p.hand.end(), card);
      if (it != p.hand.end()) p.hand.erase(it);
    }
  } else if (type == "declare_clock") {
    if (!p.declared && p.next == Next::Nothing) plan(p, Next::Declare, now);
  } else if (type == "update_result") {
    if (text.find(R"("isGameOver":true)") != std::string::npos) {
      p.hand.clear();
      p.next = Next::Nothing;
      p.decided.reset();
      ++p.ticket;
      p.turnOf.clear();
      if (p.id.back() == '0') ++stats.deals;  // one seat per table counts the deal
    }
  }
}

void onFrame(Player& p, std::span<const std::uint8_t> body, const Planner& plan, Shared& shared, Stats& stats,
             std::int64_t received) {
  Packet packet(body);
  const std::int32_t kind = packet.ReadInt();
  if (kind == 1) {
    (void)packet.ReadString();
    p.slot = packet.ReadInt();
    Packet reply(1);
    reply.Write(p.slot);
    reply.Write(p.id);
    const auto bytes = frameOf(reply);
    p.out.insert(p.out.end(), bytes.begin(), bytes.end());
    flush(p);
  } else if (kind == 3) {
    p.registered = true;  // its first table message goes out at helloAt
  } else if (kind == 6) {
    Packet answer(6);
    answer.Write(p.slot);
    const auto bytes = frameOf(answer);
    p.out.insert(p.out.end(), bytes.begin(), bytes.end());
    flush(p);
  } else if (kind == 5) {
    if (received >= shared.windowStart && received < shared.windowEnd) {
      ++stats.deliveriesInWindow;
      stats.deliveryBytesInWindow += static_cast<std::int64_t>(body.size());
    }
    (void)packet.ReadString();
    onTableMessage(p, packet.ReadString(), plan, shared, stats, received);
  }
}

// One I/O thread's players. Decisions come back through `inbox` and wake the thread through
// `wakeFd`.
struct Worker {
  std::vector<Player*> players;
  Stats stats;
  std::thread thread;
  int epollFd = ::epoll_create1(0);
  int wakeFd = ::eventfd(0, EFD_NONBLOCK);
  std::mutex inboxMutex;  // guards inbox
  std::vector<Decision> inbox;
  Deciders::Answer answer = [this](Decision&& d) {
    {
      std::lock_guard lock(inboxMutex);
      inbox.push_back(std::move(d));
    }
    const std::uint64_t one = 1;
    (void)!::write(wakeFd, &one, sizeof(one));
  };

  void takeDecisions() {
    std::uint64_t count = 0;
    (void)!::read(wakeFd, &count, sizeof(count));
    std::vector<Decision> arrived;
    {
      std::lock_guard lock(inboxMutex);
      arrived.swap(inbox);
    }
    const std::int64_t now = nowNs();
    for (Decision& d : arrived) {
      if (d.ticket != d.player->ticket) continue;
      if (now > d.player->nextAt) ++stats.lateDecisions;
      d.player->decided = std::move(d);
    }
  }

  void run(Shared& shared, Deciders& deciders, int port) {
    std::minstd_rand thinking(static_cast<std::uint32_t>(epollFd));
    const Planner plan{deciders, &answer, shared.thinkNs, shared.thinkSpread, &thinking};
    std::vector<epoll_event> events(512);
    std::vector<std::uint8_t> chunk(65536);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.ptr = nullptr;
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &wake);
    for (Player* p : players) {
      p->fd = connectLoopback(port, false);
      epoll_event ev{};
      ev.events = EPOLLIN | EPOLLOUT | EPOLLET;
      ev.data.ptr = p;
      ::epoll_ctl(epollFd, EPOLL_CTL_ADD, p->fd, &ev);
    }
    while (!shared.stop) {
      const int n = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), 1);
      for (int i = 0; i < n; ++i) {
        const epoll_event& event = events[static_cast<std::size_t>(i)];
        if (event.data.ptr == nullptr) {
          takeDecisions();
          continue;
        }
        Player& p = *static_cast<Player*>(event.data.ptr);
        if (event.events & EPOLLOUT) flush(p);
        if (!(event.events & EPOLLIN)) continue;
        for (;;) {
          const ssize_t got = ::recv(p.fd, chunk.data(), chunk.size(), 0);
          if (got <= 0) break;
          const std::int64_t received = nowNs();  // the receipt, before this thread's own work on it
          p.frames.append(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(got)),
                          [&](std::span<const std::uint8_t> body) { onFrame(p, body, plan, shared, stats, received); });
        }
      }
      const std::int64_t now = nowNs();
      for (Player* p : players) {
        if (!p->ready && p->registered && now >= p->helloAt) {
          p->ready = true;
          ++shared.ready;
          say(*p, R"({"type":"table_info","playerId":")" + p->id + R"("})");
        }
        if (!p->ready) continue;
        if (p->decided && now >= p->nextAt) sendDecided(*p, shared, stats);
        if (now - p->lastPing > 2'000'000'000) {
          p->lastPing = now;
          say(*p, R"({"type":"player_connected","PlayerID":")" + p->id + R"("})");
        }
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[std::string(argv[i]).substr(2)] = argv[i + 1];
  auto get = [&](const char* key, const char* fallback) { return args.count(key) ? args[key] : fallback; };
  const int port = std::stoi(get("port", "0"));
  const int pid = std::stoi(get("pid", "0"));
  const int tables = std::stoi(get("tables", "1000"));
  const int threads = std::stoi(get("threads", "6"));
  const int deciderThreads = std::stoi(get("deciders", "6"));
  const double rampSeconds = std::stod(get("ramp", "2.0"));
  const double seconds = std::stod(get("seconds", "30"));
  Shared shared;
  shared.thinkNs = static_cast<std::int64_t>(std::stod(get("think", "1.0")) * 1e9);
  shared.thinkSpread = std::clamp(std::stod(get("think-spread", "0")), 0.0, 0.9);
  raiseFileLimit();

  const long rssBefore = rssKb(pid);
  const std::string run = std::to_string(nowNs() % 100000);
  std::vector<std::unique_ptr<TableState>> states;
  std::vector<std::unique_ptr<Player>> players;
  for (int t = 0; t < tables; ++t) {
    auto state = std::make_unique<TableState>();
    state->roomId = "table" + run + "x" + std::to_string(t);
    for (int s = 0; s < kSeats; ++s) {
      auto p = std::make_unique<Player>();
      p->id = "p" + run + "t" + std::to_string(t) + "s" + std::to_string(s);
      p->table = state.get();
      players.push_back(std::move(p));
    }
    states.push_back(std::move(state));
  }
  MasterLink link(port);
  const std::string linkId = "GS-tables" + run;
  if (!link.handshakeWithSecretFromEnvironment(linkId)) {
    std::printf("RESULT tables error=link\n");
    return 1;
  }
  const bool seated = link.seatAll(players.size(), [&](std::size_t i, auto& room, auto& request) {
    room = loopbackRoom(players[i]->table->roomId, linkId, port);
    fillJoin(request, players[i]->id);
    room.parameters = request.parameters;
    room.maxPlayers = kSeats;
  });
  if (!seated) {
    std::printf("RESULT tables error=seating\n");
    return 1;
  }
  // A table's six players share a thread: the timed move's receipts are counted there.
  std::vector<Worker> workers(static_cast<std::size_t>(threads));
  for (std::size_t i = 0; i < players.size(); ++i) {
    workers[(i / kSeats) % workers.size()].players.push_back(players[i].get());
  }
  const std::int64_t start = nowNs();
  for (std::size_t i = 0; i < players.size(); ++i) {
    const double table = static_cast<double>(i / kSeats);
    players[i]->helloAt = start + static_cast<std::int64_t>(rampSeconds * 1e9 * table / tables);
  }
  shared.windowStart = start + 15'000'000'000LL;  // seated, dealt and in play
  shared.windowEnd = shared.windowStart + static_cast<std::int64_t>(seconds * 1e9);
  Deciders deciders(deciderThreads);
  for (auto& w : workers) w.thread = std::thread([&w, &shared, &deciders, port] { w.run(shared, deciders, port); });
  while (nowNs() < shared.windowStart) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double cpu0 = cpuSeconds(pid);
  const double queued0 = runQueueSeconds(pid);
  while (nowNs() < shared.windowEnd) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double cpu1 = cpuSeconds(pid);
  const double queued = runQueueSeconds(pid) - queued0;
  const long rssAfter = rssKb(pid);
  shared.stop = true;
  for (auto& w : workers) w.thread.join();

  std::int64_t moves = 0, inWindow = 0, deals = 0, deliveries = 0, deliveryBytes = 0, late = 0;
  std::vector<std::uint32_t> latency, first;
  for (auto& w : workers) {
    moves += w.stats.moves;
    inWindow += w.stats.movesInWindow;
    deals += w.stats.deals;
    late += w.stats.lateDecisions;
    deliveries += w.stats.deliveriesInWindow;
    deliveryBytes += w.stats.deliveryBytesInWindow;
    latency.insert(latency.end(), w.stats.latencyUs.begin(), w.stats.latencyUs.end());
    first.insert(first.end(), w.stats.firstReceiptUs.begin(), w.stats.firstReceiptUs.end());
  }
  const double cpu = cpu1 - cpu0;
  // How bunched the tables' clocks are: the busiest tenth of the second's share of the ticks
  // (0.10 when the tables tick evenly spread, 1.0 when in step).
  std::array<std::int64_t, 100> phase{};
  for (auto& w : workers) {
    for (std::size_t i = 0; i < phase.size(); ++i) phase[i] += w.stats.clockPhase[i];
  }
  std::int64_t ticks = 0, busiest = 0;
  for (std::size_t i = 0; i < phase.size(); ++i) {
    ticks += phase[i];
    std::int64_t tenth = 0;
    for (std::size_t k = 0; k < 10; ++k) tenth += phase[(i + k) % phase.size()];
    busiest = std::max(busiest, tenth);
  }
  std::printf(
      "RESULT tables tables=%d players=%zu ready=%d moves=%lld window_moves=%lld timed=%zu deals=%lld cpu_s=%.3f "
      "cpu_share=%.3f moves_per_cpu_s=%.0f cpu_us_per_move=%.1f deliveries_per_cpu_s=%.0f p50_ms=%.2f p99_ms=%.2f "
      "rss_kb=%ld rss_per_table_kb=%.1f late_decisions=%lld server_wait_share=%.3f deliveries_per_move=%.1f "
      "bytes_per_delivery=%.0f first_p50_ms=%.2f first_p99_ms=%.2f "
      "clock_bunching=%.2f\n",
      tables, players.size(), shared.ready.load(), static_cast<long long>(moves), static_cast<long long>(inWindow),
      latency.size(), static_cast<long long>(deals), cpu, cpu / seconds, cpu > 0 ? inWindow / cpu : 0.0,
      inWindow > 0 ? cpu * 1e6 / static_cast<double>(inWindow) : 0.0, cpu > 0 ? deliveries / cpu : 0.0,
      percentileMs(latency, 0.50), percentileMs(latency, 0.99), rssAfter,
      static_cast<double>(rssAfter - rssBefore) / tables, static_cast<long long>(late), queued / seconds,
      inWindow > 0 ? static_cast<double>(deliveries) / static_cast<double>(inWindow) : 0.0,
      deliveries > 0 ? static_cast<double>(deliveryBytes) / static_cast<double>(deliveries) : 0.0,
      percentileMs(first, 0.50), percentileMs(first, 0.99),
      ticks > 0 ? static_cast<double>(busiest) / static_cast<double>(ticks) : 0.0);
  for (auto& p : players) ::close(p->fd);
  return 0;
}
