// The load driver of the table server: many tables of six load-generator players on real
// sockets against one game server. Each player plays as the computer players do (the hand
// optimizer picks draws, discards and shows) after a think time, so the server runs whole
// deals: clocks, echoes, results. Reports the server's CPU per move, the latency from a
// move's send to the last player's receipt of its echo, and the server's memory per table.
//   tp-table-load --port P --pid PID [--tables 1000] [--seconds 30] [--threads 8] [--think 1.0]
// Seats players as the game server's master would (TP_LINK_SECRET holds the link secret).
// Ends with one "RESULT ..." line of key=value pairs.

#include "bench/common/LoadDriver.hpp"
#include "table/BotPolicy.hpp"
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
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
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

struct Player {
  int fd = -1;
  std::string id;
  TableState* table = nullptr;
  std::int32_t slot = 0;
  bool ready = false;
  std::vector<std::uint8_t> out;
  ReceiveBuffer frames{1 << 20};
  // What this seat knows.
  std::vector<std::string> hand;
  std::string openTop;
  DealJokers jokers;
  bool firstTurn = true;
  std::string turnOf;
  enum class Next { Nothing, Draw, Discard, Declare } next = Next::Nothing;
  std::int64_t nextAt = 0;
  std::int64_t lastPing = 0;
  bool declared = false;
};

struct Stats {
  std::vector<std::uint32_t> latencyUs;
  std::int64_t deliveriesInWindow = 0;  // table messages received, of every kind
  std::int64_t moves = 0;
  std::int64_t movesInWindow = 0;
  std::int64_t deals = 0;
};

struct Shared {
  std::atomic<bool> stop{false};
  std::atomic<int> ready{0};
  std::atomic<std::int64_t> windowStart{0};
  std::atomic<std::int64_t> windowEnd{0};
  std::int64_t thinkNs = 1'000'000'000;
};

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

void act(Player& p, tp::table::BotPolicy& policy, Shared& shared, Stats& stats) {
  const Player::Next next = p.next;
  p.next = Player::Next::Nothing;
  if (next == Player::Next::Draw && p.hand.size() == 13) {
    const bool open = policy.drawsOpenTop(viewOf(p));
    sendMove(p, "draw_card",
             std::string(R"({"type":"draw_card","playerId":")") + p.id + R"(","isDrawFromDeck":)" +
                 (open ? "false" : "true") + "}",
             shared, stats);
  } else if (next == Player::Next::Discard && p.hand.size() == 14) {
    const auto choice = policy.discard(viewOf(p));
    const bool finish = choice.finish && tp::table::Table::isValidShow(choice.groupsAfter, p.jokers);
    const std::string type = finish ? "finish_cards" : "drop_card";
    sendMove(p, type,
             R"({"type":")" + type + R"(","playerId":")" + p.id + R"(","Cardname":")" + choice.card +
                 R"(","cardpos":"0_0","cardGroups":)" + tp::json::toJson(convertLLtoString(choice.groupsAfter)) + "}",
             shared, stats);
    if (finish) {
      std::vector<std::string> rest = p.hand;
      rest.erase(std::find(rest.begin(), rest.end(), choice.card));
      say(p, R"({"type":"declare_cards","playerId":")" + p.id + R"(","cardGroups":)" +
                 tp::json::toJson(convertLLtoString(choice.groupsAfter)) + "}");
      p.declared = true;
    }
  } else if (next == Player::Next::Declare && !p.declared && p.hand.size() == 13) {
    p.declared = true;
    say(p, R"({"type":"declare_cards","playerId":")" + p.id + R"(","cardGroups":)" +
               tp::json::toJson(convertLLtoString(policy.declaration(viewOf(p)))) + "}");
  }
}

std::string typeOf(const std::string& text) {
  const auto at = text.find(R"("type":")");
  if (at == std::string::npos) return {};
  const auto end = text.find('"', at + 8);
  return text.substr(at + 8, end - at - 8);
}

void onTableMessage(Player& p, const std::string& text, Shared& shared, Stats& stats, std::int64_t now) {
  const std::string type = typeOf(text);
  TimedMove& move = p.table->move;
  if (type == move.type && !move.playerId.empty() &&
      text.find(R"("playerId":")" + move.playerId + "\"") != std::string::npos) {
    if (++move.receipts == kSeats) {
      if (move.sentNs >= shared.windowStart && move.sentNs < shared.windowEnd)
        stats.latencyUs.push_back(static_cast<std::uint32_t>((now - move.sentNs) / 1000));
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
    const auto clock = tp::json::fromJson<Velmora::Rummy::Clock>(text);
    if (!clock) return;
    if (clock->PlayerId != p.turnOf) {
      p.turnOf = clock->PlayerId;
      if (p.turnOf == p.id && p.hand.size() == 13) {
        p.next = Player::Next::Draw;
        p.nextAt = now + shared.thinkNs;
      }
    }
  } else if (type == "draw_card") {
    const auto draw = tp::json::fromJson<MadePlay>(text);
    if (!draw) return;
    p.openTop = draw->droppedCards.empty() ? "" : draw->droppedCards.back();
    if (draw->playerId == p.id && !draw->CardFromDeck.empty()) {
      p.hand.push_back(draw->CardFromDeck);
      p.next = Player::Next::Discard;
      p.nextAt = now + shared.thinkNs;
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
    if (!p.declared && p.next == Player::Next::Nothing) {
      p.next = Player::Next::Declare;
      p.nextAt = now + shared.thinkNs;
    }
  } else if (type == "update_result") {
    if (text.find(R"("isGameOver":true)") != std::string::npos) {
      p.hand.clear();
      p.next = Player::Next::Nothing;
      p.turnOf.clear();
      if (p.id.back() == '0') ++stats.deals;  // one seat per table counts the deal
    }
  }
}

void onFrame(Player& p, std::span<const std::uint8_t> body, Shared& shared, Stats& stats, std::int64_t received) {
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
    if (!p.ready) {
      p.ready = true;
      ++shared.ready;
      say(p, R"({"type":"table_info","playerId":")" + p.id + R"("})");
    }
  } else if (kind == 6) {
    Packet answer(6);
    answer.Write(p.slot);
    const auto bytes = frameOf(answer);
    p.out.insert(p.out.end(), bytes.begin(), bytes.end());
    flush(p);
  } else if (kind == 5) {
    if (received >= shared.windowStart && received < shared.windowEnd) ++stats.deliveriesInWindow;
    (void)packet.ReadString();
    onTableMessage(p, packet.ReadString(), shared, stats, received);
  }
}

struct Worker {
  std::vector<Player*> players;
  Stats stats;
  std::thread thread;
  int epollFd = ::epoll_create1(0);

  void run(Shared& shared, int port) {
    tp::table::BotPolicy policy(0);
    std::vector<epoll_event> events(512);
    std::vector<std::uint8_t> chunk(65536);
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
        Player& p = *static_cast<Player*>(events[static_cast<std::size_t>(i)].data.ptr);
        if (events[static_cast<std::size_t>(i)].events & EPOLLOUT) flush(p);
        if (!(events[static_cast<std::size_t>(i)].events & EPOLLIN)) continue;
        for (;;) {
          const ssize_t got = ::recv(p.fd, chunk.data(), chunk.size(), 0);
          if (got <= 0) break;
          const std::int64_t received = nowNs();  // the receipt, before this thread's own work on it
          p.frames.append(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(got)),
                          [&](std::span<const std::uint8_t> body) { onFrame(p, body, shared, stats, received); });
        }
      }
      const std::int64_t now = nowNs();
      bool decided = false;  // one optimizer decision per pass: the sockets are read in between
      for (Player* p : players) {
        if (!p->ready) continue;
        if (!decided && p->next != Player::Next::Nothing && now >= p->nextAt) {
          act(*p, policy, shared, stats);
          decided = true;
        }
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
  const int threads = std::stoi(get("threads", "8"));
  const double seconds = std::stod(get("seconds", "30"));
  Shared shared;
  shared.thinkNs = static_cast<std::int64_t>(std::stod(get("think", "1.0")) * 1e9);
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
  shared.windowStart = start + 15'000'000'000LL;  // seated, dealt and in play
  shared.windowEnd = shared.windowStart + static_cast<std::int64_t>(seconds * 1e9);
  for (auto& w : workers) w.thread = std::thread([&w, &shared, port] { w.run(shared, port); });
  while (nowNs() < shared.windowStart) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double cpu0 = cpuSeconds(pid);
  while (nowNs() < shared.windowEnd) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double cpu1 = cpuSeconds(pid);
  const long rssAfter = rssKb(pid);
  shared.stop = true;
  for (auto& w : workers) w.thread.join();

  std::int64_t moves = 0, inWindow = 0, deals = 0, deliveries = 0;
  std::vector<std::uint32_t> latency;
  for (auto& w : workers) {
    moves += w.stats.moves;
    inWindow += w.stats.movesInWindow;
    deals += w.stats.deals;
    deliveries += w.stats.deliveriesInWindow;
    latency.insert(latency.end(), w.stats.latencyUs.begin(), w.stats.latencyUs.end());
  }
  const double cpu = cpu1 - cpu0;
  std::printf(
      "RESULT tables tables=%d players=%zu ready=%d moves=%lld window_moves=%lld timed=%zu deals=%lld cpu_s=%.3f "
      "cpu_share=%.3f moves_per_cpu_s=%.0f cpu_us_per_move=%.1f deliveries_per_cpu_s=%.0f p50_ms=%.2f p99_ms=%.2f "
      "rss_kb=%ld rss_per_table_kb=%.1f\n",
      tables, players.size(), shared.ready.load(), static_cast<long long>(moves), static_cast<long long>(inWindow),
      latency.size(), static_cast<long long>(deals), cpu, cpu / seconds, cpu > 0 ? inWindow / cpu : 0.0,
      inWindow > 0 ? cpu * 1e6 / static_cast<double>(inWindow) : 0.0, cpu > 0 ? deliveries / cpu : 0.0,
      percentileMs(latency, 0.50), percentileMs(latency, 0.99), rssAfter,
      static_cast<double>(rssAfter - rssBefore) / tables);
  for (auto& p : players) ::close(p->fd);
  return 0;
}
