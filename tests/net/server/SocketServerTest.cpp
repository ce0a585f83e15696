// The socket server on real loopback sockets: registration, replacement, UDP attach,
// liveness, the layer echo, and the limits that keep a peer from costing unbounded memory.

#include "tests/net/server/ServerFixture.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/ClientInstanceTCP.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/LoopTurnBatch.hpp"
#include "net/server/detail/SendBatch.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/SharedVariables.hpp"
#include "engine/core/RoutineOwner.hpp"
#include "engine/core/Waits.hpp"

#include <gmock/gmock.h>

#include <chrono>

namespace Corvane::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

class SocketServerTest : public ServerFixture {
 protected:
  // Whether the server closes the client's connection within the pump's bound.
  bool closesSoon(FrameTestClient& client) {
    return pumpUntil([&] {
      client.poll();
      return client.closedByPeer();
    });
  }

  // `id` registered over the stream, and a datagram client that has sent its hello with the
  // stream's key (the answer is left for the test to read).
  struct StreamAndDatagrams {
    std::unique_ptr<FrameTestClient> tcp;
    std::unique_ptr<FrameTestClient> udp;
  };
  StreamAndDatagrams attachUdp(const std::string& id) {
    StreamAndDatagrams clients{connectTcp(), nullptr};
    std::string key;
    handshake(*clients.tcp, id, nullptr, &key);
    clients.udp = connectUdp();
    clients.udp->sendUdpHello(id + "_" + key);
    return clients;
  }
};

TEST_F(SocketServerTest, NeedIdGetsThePrefixAndTheNextCounterValue) {
  startServer(4, "GS-");
  auto first = connectTcp();
  auto second = connectTcp();
  std::int32_t slot1 = 0, slot2 = 0;
  EXPECT_EQ(handshake(*first, "needID", &slot1), "GS-1");
  EXPECT_EQ(handshake(*second, "needID", &slot2), "GS-2");
  EXPECT_NE(slot1, slot2);
  // The layer message naming the id comes before assign_ID.
  EXPECT_TRUE(waitForLayerMessage(*second, R"({"type":"serverid","ConnectionId":"GS-2"})"));
  EXPECT_EQ(ServerSockets::ServerIDCnt(), 3);
}

TEST_F(SocketServerTest, AUserIdIsRegisteredUpToItsFirstUnderscore) {
  startServer();
  auto client = connectTcp();
  EXPECT_EQ(handshake(*client, "player7_device"), "player7");
  EXPECT_NE(ServerSockets::GetPlayerSocket("player7"), nullptr);
}

TEST_F(SocketServerTest, ASecondTcpConnectionOfTheSameIdReplacesTheFirst) {
  startServer();
  std::vector<std::string> events;
  Server::onSocketAdded.add([&](const std::string& id) { events.push_back("added " + id); });
  Server::onSocketRemove.add([&](const std::string& id) { events.push_back("removed " + id); });
  auto old = connectTcp();
  std::int32_t oldSlot = 0, newSlot = 0;
  handshake(*old, "u1", &oldSlot);
  auto fresh = connectTcp();
  handshake(*fresh, "u1", &newSlot);

  EXPECT_TRUE(pumpUntil([&] {
    old->poll();
    return old->closedByPeer();
  }));
  EXPECT_EQ(ServerSockets::GetPlayerSocket("u1")->id, newSlot);
  EXPECT_TRUE(ServerSockets::client(oldSlot)->disposed);
  EXPECT_THAT(events, ElementsAre("added u1", "removed u1", "added u1"));
}

TEST_F(SocketServerTest, AUdpHelloWithTheKeyOfTheStreamsAssignIdAttachesToThatSlot) {
  startServer(4, "P", /*udp=*/true);
  auto tcp = connectTcp();
  std::int32_t slot = 0;
  std::string key;
  handshake(*tcp, "u1", &slot, &key);
  ASSERT_EQ(key.size(), 32u) << "a player's stream registration carries a random key";
  auto udp = connectUdp();
  udp->sendUdpHello("u1_" + key);

  auto welcome = waitFor(*udp, 1);
  ASSERT_TRUE(welcome);
  auto assign = waitFor(*udp, 3);
  ASSERT_TRUE(assign);
  Packet ids = assign->payload();
  EXPECT_EQ(ids.ReadInt(), slot);
  EXPECT_EQ(ids.ReadString(), "u1");
  EXPECT_EQ(ids.UnreadLength(), 0) << "the key never travels over UDP";
  auto instance = ServerSockets::GetPlayerSocket("u1");
  EXPECT_TRUE(instance->HasProtocol(ConnectionProtocols::TCP));
  EXPECT_TRUE(instance->HasProtocol(ConnectionProtocols::UDP));
  EXPECT_EQ(ServerSockets::registeredCount(), 1u);

  auto other = connectTcp();
  std::string otherKey;
  handshake(*other, "u2", nullptr, &otherKey);
  EXPECT_NE(otherKey, key);
}

// Datagrams sent during a drain leave together when it ends, all of them and in order; one
// sent outside a drain leaves at once.
TEST_F(SocketServerTest, DatagramsSentDuringADrainAllArriveInOrder) {
  startServer(4, "P", /*udp=*/true);
  auto clients = attachUdp("u1");
  auto& tcp = clients.tcp;
  auto& udp = clients.udp;
  ASSERT_TRUE(waitFor(*udp, 3));
  Server::AddPermanentResponseListener("ask", OnServerResponse(this, "ask", [&](const std::string&) {
                                         for (int i = 1; i <= 100; ++i)
                                           Server::SendDataTo("u1", R"({"type":"d","n":)" + std::to_string(i) + "}",
                                                              ConnectionProtocols::UDP);
                                       }));
  Server::SendDataTo("u1", R"({"type":"d","n":0})", ConnectionProtocols::UDP);
  Packet ask(2);
  ask.Write(R"({"type":"ask","ConnectionId":"u1"})");
  tcp->send(ask);
  std::vector<int> seen;
  EXPECT_TRUE(pumpUntil([&] {
    udp->poll();
    while (auto frame = udp->take(2)) {
      const std::string json = frame->payload().ReadString();
      seen.push_back(std::stoi(json.substr(json.find("\"n\":") + 4)));
    }
    return seen.size() == 101;
  }));
  ASSERT_EQ(seen.size(), 101u);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST_F(SocketServerTest, AUdpHelloWithoutItsSlotsKeyBindsNothingAndIsCounted) {
  startServer(4, "P", /*udp=*/true);
  auto victim = connectTcp();
  std::string key;
  handshake(*victim, "victim", nullptr, &key);
  auto link = connectTcp();
  handshake(*link, std::string("GS-link_") + kLinkSecret);
  const std::vector<std::string> hellos = {
      "victim",                          // a bare id, as an older client sends it
      "victim_" + std::string(32, '0'),  // a guessed key
      "victim_" + key.substr(1),         // almost the key
      "GS-link",                         // the master link's id
      "GS-link_" + std::string(kLinkSecret),
      "nobody_" + key,  // a key on another id
      "nobody",         // no stream registration at all: no slot of its own either
  };
  auto attacker = connectUdp();
  for (const std::string& hello : hellos) attacker->sendUdpHello(hello);
  EXPECT_TRUE(pumpUntil([&] { return ServerSockets::refusedCount() == hellos.size(); }));
  attacker->poll();  // a welcome would have left before the refusal was counted
  EXPECT_TRUE(attacker->frames.empty()) << "no welcome";
  EXPECT_FALSE(ServerSockets::GetPlayerSocket("victim")->HasProtocol(ConnectionProtocols::UDP));
  EXPECT_FALSE(ServerSockets::GetPlayerSocket("GS-link")->HasProtocol(ConnectionProtocols::UDP));
  EXPECT_EQ(ServerSockets::GetPlayerSocket("nobody"), nullptr);
  EXPECT_EQ(ServerSockets::registeredCount(), 2u);
}

TEST_F(SocketServerTest, DatagramsFromAnotherAddressAreIgnored) {
  startServer(4, "P", /*udp=*/true);
  int heard = 0;
  CorvaneResponseHandler::instance().AddPermanentResponseListener(
      "probe", OnServerResponse(this, "probe", [&](const std::string&) { ++heard; }));
  auto clients = attachUdp("u1");  // the stream stays open beside the datagrams
  auto& udp = clients.udp;
  auto assign = waitFor(*udp, 3);
  ASSERT_TRUE(assign);
  const std::int32_t slot = assign->payload().ReadInt();

  auto stranger = connectUdp();
  Packet forged(4);
  forged.Write(R"({"type":"probe","ConnectionId":""})");
  stranger->send(forged, slot);
  Packet genuine(4);
  genuine.Write(R"({"type":"probe","ConnectionId":""})");
  udp->send(genuine, slot);

  EXPECT_TRUE(pumpUntil([&] { return heard >= 1; }));
  // Both datagrams were sent before the genuine one was heard: the forged one is gone.
  Server::StartListningOnSocket();
  EXPECT_EQ(heard, 1);
}

TEST_F(SocketServerTest, AConnectionThatDoesNotRegisterInTimeIsClosedAndOneThatDidStays) {
  ServerOptions options;
  options.registerTimeoutSeconds = 10;
  startServerWith(4, options);
  auto idle = connectTcp();
  auto player = connectTcp();
  ASSERT_TRUE(waitFor(*idle, 1));
  handshake(*player, "u1");
  advance(9);
  idle->poll();
  EXPECT_FALSE(idle->closedByPeer()) << "not yet 10 s";
  advance(2);
  EXPECT_TRUE(closesSoon(*idle));
  EXPECT_EQ(ServerSockets::refusedCount(), 1u);
  player->poll();
  EXPECT_FALSE(player->closedByPeer());
  EXPECT_NE(ServerSockets::GetPlayerSocket("u1"), nullptr);
}

TEST_F(SocketServerTest, UnregisteredConnectionsAreCappedPerAddressAndBeyondThePlayerSlots) {
  ServerOptions options;
  options.maxPendingPerAddress = 2;
  options.maxPendingConnections = 3;
  startServerWith(2, options);
  auto first = connectTcp();
  auto second = connectTcp();
  ASSERT_TRUE(pumpUntil([] { return ServerSockets::slotCount() >= 2 && ServerSockets::client(2) != nullptr; }));
  auto third = connectTcp();
  EXPECT_TRUE(closesSoon(*third)) << "a third waiting connection from 127.0.0.1";
  EXPECT_EQ(ServerSockets::refusedCount(), 1u);

  // Registered players no longer count against the address; the slots in use do: 2 player
  // slots plus 3 waiting at most.
  handshake(*first, "u1");
  handshake(*second, "u2");
  auto third2 = connectTcp();
  auto fourth = connectTcp();
  EXPECT_EQ(handshake(*third2, "u3"), "u3");
  EXPECT_EQ(handshake(*fourth, "u4"), "u4");
  auto fifth = connectTcp();
  ASSERT_TRUE(waitFor(*fifth, 1));
  auto sixth = connectTcp();
  EXPECT_TRUE(closesSoon(*sixth)) << "2 player slots + 3: every connection is in use";
  EXPECT_EQ(ServerSockets::refusedCount(), 2u);
}

TEST_F(SocketServerTest, BeforeRegistrationOnlySmallFramesAreTaken) {
  ServerOptions options;
  options.maxFrameBeforeRegistration = 256;
  startServerWith(4, options);
  Packet large(2);
  large.Write(std::string(1000, 'x'));
  auto early = connectTcp();
  ASSERT_TRUE(waitFor(*early, 1));
  early->send(large);
  EXPECT_TRUE(closesSoon(*early));

  auto player = connectTcp();
  handshake(*player, "u1");
  ASSERT_TRUE(pumpUntil([] { return ServerSockets::registeredCount() == 1; }));
  Packet again(2);
  again.Write(std::string(1000, 'x'));
  player->send(again);
  advance(1);
  player->poll();
  EXPECT_FALSE(player->closedByPeer()) << "a registered client may send up to the full maximum";
}

TEST_F(SocketServerTest, ASilentClientIsRemovedAtTheFirstScanAfterTwoMinutes) {
  startServer();
  std::vector<std::string> removed;
  Server::onSocketRemove.add([&](const std::string& id) { removed.push_back(id); });
  auto silent = connectTcp();
  auto talking = connectTcp();
  handshake(*silent, "silent");
  std::int32_t talkingSlot = 0;
  handshake(*talking, "talking", &talkingSlot);

  advance(100);
  Packet answer(6);
  answer.Write(talkingSlot);
  talking->send(answer);
  const auto instance = ServerSockets::client(talkingSlot);
  ASSERT_TRUE(pumpUntil([&] { return instance->LastResponseTime >= 100; }));
  advance(21);
  EXPECT_TRUE(removed.empty()) << "no scan runs without a new connection";

  auto newcomer = connectTcp();
  ASSERT_TRUE(waitFor(*newcomer, 1));
  EXPECT_THAT(removed, ElementsAre("silent"));
  EXPECT_NE(ServerSockets::GetPlayerSocket("talking"), nullptr);
}

TEST_F(SocketServerTest, PingsStartAfterASecondAndFollowEveryHalfSecond) {
  startServer();
  auto client = connectTcp();
  handshake(*client, "u1");
  advance(0.9);
  EXPECT_TRUE(pumpUntil([&] {
    client->poll();
    return true;
  }));
  EXPECT_EQ(client->count(6), 0u);
  advance(2.4);  // 3.3 s after registration: a quiet client's pings at 1.25, 1.75, 2.25, 2.75 and 3.25
  EXPECT_TRUE(pumpUntil([&] {
    client->poll();
    return client->count(6) >= 5;
  }));
  EXPECT_EQ(client->count(6), 5u);
}

TEST_F(SocketServerTest, ServerCheckComesBackOnlyWhenItNamesTheSender) {
  startServer();
  auto client = connectTcp();
  const std::string id = handshake(*client, "u1");
  Packet foreign(4);
  foreign.Write(R"({"type":"server_check","ConnectionId":"someone_else"})");
  client->send(foreign);
  const std::string own = R"({"type":"server_check","ConnectionId":")" + id + R"("})";
  Packet mine(4);
  mine.Write(own);
  client->send(mine);

  auto echo = waitForLayerMessage(*client, "server_check");
  ASSERT_TRUE(echo);
  EXPECT_EQ(*echo, own);
  EXPECT_FALSE(client->takeLayerMessage("someone_else"));
}

TEST_F(SocketServerTest, AFrameAboveTheMaximumEndsTheConnection) {
  SharedVariables::setMaxFrameLength(1024);
  startServer();
  auto client = connectTcp();
  std::int32_t slot = 0;
  handshake(*client, "u1", &slot);
  client->sendRaw({0x01, 0x04, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00});  // length 1025
  // The socket closes on the worker; the slot is disposed when the main thread drains.
  EXPECT_TRUE(pumpUntil([&] {
    client->poll();
    return client->closedByPeer() && ServerSockets::client(slot)->disposed;
  }));
  EXPECT_TRUE(client->closedByPeer());
  EXPECT_TRUE(ServerSockets::client(slot)->disposed);
  EXPECT_EQ(ServerSockets::GetPlayerSocket("u1"), nullptr);
}

TEST_F(SocketServerTest, AClientThatStopsReadingIsDroppedWhenItsQueuePassesTheLimit) {
  startServer(4, "P", false, /*maxSendQueueBytes=*/64 * 1024);
  std::vector<std::string> removed;
  Server::onSocketRemove.add([&](const std::string& id) { removed.push_back(id); });
  auto reader = connectTcp();
  auto stalled = connectTcp();
  handshake(*reader, "reader");
  handshake(*stalled, "stalled");
  const std::string big = R"({"type":"bulk","ConnectionId":"","pad":")" + std::string(4000, 'x') + "\"}";
  for (int i = 0; i < 2000 && removed.empty(); ++i) {
    Server::SendDataTo("stalled", big);
    if (i % 50 == 0) Server::StartListningOnSocket();
  }
  EXPECT_TRUE(pumpUntil([&] { return !removed.empty(); }));
  EXPECT_THAT(removed, ElementsAre("stalled"));
  EXPECT_NE(ServerSockets::GetPlayerSocket("reader"), nullptr);
}

TEST_F(SocketServerTest, ABurstLargerThanTheSocketBuffersArrivesWholeAndInOrder) {
  startServer(4, "P", false, /*maxSendQueueBytes=*/32 * 1024 * 1024);
  auto reader = connectTcp();
  handshake(*reader, "reader");
  const std::string pad(4000, 'x');
  for (int i = 0; i < 2000; ++i) {
    Server::SendDataTo("reader",
                       R"({"type":"bulk","ConnectionId":"","n":)" + std::to_string(i) + R"(,"pad":")" + pad + "\"}");
  }
  int next = 0;
  bool inOrder = true;
  EXPECT_TRUE(pumpUntil([&] {
    while (auto frame = reader->take(2)) {
      const std::string json = frame->payload().ReadString();
      inOrder = inOrder && json.find("\"n\":" + std::to_string(next) + ",") != std::string::npos;
      ++next;
    }
    return next == 2000;
  }));
  EXPECT_EQ(next, 2000);
  EXPECT_TRUE(inOrder);
}

// Replies sent while a drain runs are held back and leave together when it ends, after
// what was sent before it and in the order they were sent.
TEST_F(SocketServerTest, FramesSentDuringADrainLeaveInOrderWhenItEnds) {
  startServer();
  auto reader = connectTcp();
  auto asker = connectTcp();
  handshake(*reader, "reader");
  handshake(*asker, "asker");
  std::size_t seenInsideDrain = 99;
  Server::AddPermanentResponseListener("ask", OnServerResponse(this, "ask", [&](const std::string&) {
                                         for (int i = 1; i <= 3; ++i)
                                           Server::SendDataTo("reader",
                                                              R"({"type":"reply","n":)" + std::to_string(i) + "}");
                                         reader->poll();
                                         seenInsideDrain = reader->count(2);
                                       }));
  std::vector<std::string> replies;
  Server::SendDataTo("reader", R"({"type":"reply","n":0})");  // outside a drain: leaves at once
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (replies.empty() && std::chrono::steady_clock::now() < deadline) {
    reader->poll();  // no drain runs here
    if (auto frame = reader->take(2)) replies.push_back(frame->payload().ReadString());
  }
  ASSERT_EQ(replies.size(), 1u);
  Packet ask(2);
  ask.Write(R"({"type":"ask","ConnectionId":"asker"})");
  asker->send(ask);
  EXPECT_TRUE(pumpUntil([&] {
    while (auto frame = reader->take(2)) replies.push_back(frame->payload().ReadString());
    return replies.size() == 4;
  }));
  EXPECT_EQ(seenInsideDrain, 0u);
  EXPECT_THAT(replies, ElementsAre(R"({"type":"reply","n":0})", R"({"type":"reply","n":1})",
                                   R"({"type":"reply","n":2})", R"({"type":"reply","n":3})"));
}

// A timer's sends (room logic sends most of its messages from timers) wait for the end of
// the loop turn, as a drain's do, and then leave in the order they were sent.
tp::engine::Routine sendThreeAfterATenth(FrameTestClient* reader, std::size_t* seenInsideTurn) {
  co_await tp::engine::realtime(0.1);
  for (int i = 1; i <= 3; ++i) Server::SendDataTo("reader", R"({"type":"tick","n":)" + std::to_string(i) + "}");
  reader->poll();
  *seenInsideTurn = reader->count(2);
}

TEST_F(SocketServerTest, FramesATimerSendsLeaveWhenTheLoopTurnEnds) {
  startServer();
  detail::LoopTurnBatch turnBatch(loop);
  auto reader = connectTcp();
  handshake(*reader, "reader");
  std::size_t seenInsideTurn = 99;
  tp::engine::RoutineOwner owner(loop.routines());
  (void)owner.StartCoroutine(sendThreeAfterATenth(reader.get(), &seenInsideTurn));
  advance(0.2);
  ASSERT_NE(seenInsideTurn, 99u) << "the timer did not run";
  EXPECT_EQ(seenInsideTurn, 0u);
  std::vector<std::string> ticks;
  EXPECT_TRUE(pumpUntil([&] {
    reader->poll();
    while (auto frame = reader->take(2)) ticks.push_back(frame->payload().ReadString());
    return ticks.size() == 3;
  }));
  EXPECT_THAT(ticks, ElementsAre(R"({"type":"tick","n":1})", R"({"type":"tick","n":2})", R"({"type":"tick","n":3})"));
}

// A server closed inside a send batch (a frame's work stopping it) flushes what the batch
// held for it first: nothing reaches its sockets after they are gone (the sanitizer pass
// sees a late flush).
TEST_F(SocketServerTest, ClosingTheServerInsideASendBatchLeavesTheBatchNothingOfIt) {
  startServer(4, "P", /*udp=*/true);
  auto clients = attachUdp("u1");  // the stream stays open beside the datagrams
  auto& udp = clients.udp;
  ASSERT_TRUE(waitFor(*udp, 3));
  {
    detail::SendBatch::Scope batch;
    Server::SendDataTo("u1", R"({"type":"last"})");
    Server::SendDataTo("u1", R"({"type":"last"})", ConnectionProtocols::UDP);
    Server::CloseServer();
  }
  EXPECT_FALSE(ServerSockets::isServerRunning());
}

// Held-back frames count against the send-queue limit as queued ones do.
TEST_F(SocketServerTest, ADrainThatQueuesPastTheLimitDropsOnlyThatClient) {
  startServer(4, "P", false, /*maxSendQueueBytes=*/64 * 1024);
  std::vector<std::string> removed;
  Server::onSocketRemove.add([&](const std::string& id) { removed.push_back(id); });
  auto reader = connectTcp();
  auto asker = connectTcp();
  handshake(*reader, "reader");
  handshake(*asker, "asker");
  const std::string big = R"({"type":"bulk","pad":")" + std::string(4000, 'x') + "\"}";
  Server::AddPermanentResponseListener("flood", OnServerResponse(this, "flood", [&](const std::string&) {
                                         for (int i = 0; i < 40; ++i)
                                           Server::SendDataTo("asker", big);  // about 160 KiB in one drain
                                         Server::SendDataTo("reader", R"({"type":"small"})");
                                       }));
  Packet flood(2);
  flood.Write(R"({"type":"flood","ConnectionId":"asker"})");
  asker->send(flood);
  EXPECT_TRUE(pumpUntil([&] {
    reader->poll();
    return !removed.empty() && reader->count(2) == 1;
  }));
  EXPECT_THAT(removed, ElementsAre("asker"));
  EXPECT_NE(ServerSockets::GetPlayerSocket("reader"), nullptr);
}

// With no worker threads the main thread runs the socket work between its frames: reads,
// the writes the kernel did not take at once, and the end of a connection.
class SocketsOnTheMainThreadTest : public SocketServerTest {
 protected:
  void SetUp() override {
    ServerOptions options;
    options.workerThreads = 0;
    options.maxSendQueueBytes = 32 * 1024 * 1024;
    startServerWith(4, options);
    ASSERT_TRUE(ServerSockets::socketsOnMainThread());
  }
};

// A ping that falls due waits up to a quarter of a second for another frame to its client and
// leaves in that frame's write; with nothing to ride with it leaves alone at the end of the
// wait. Either way two go out a second. The socket work runs on the main thread here, so a
// turn's writes are in the clients' sockets when the turn ends and each arrival is timed to its step.
TEST_F(SocketsOnTheMainThreadTest, ADuePingRidesWithTheNextFrameToItsClientOrLeavesAloneAQuarterSecondLate) {
  auto busy = connectTcp();
  const std::string busyId = handshake(*busy, "busy");
  auto quiet = connectTcp();
  handshake(*quiet, "quiet");
  const double registered = clock.now();
  const std::string check = R"({"type":"server_check","ConnectionId":")" + busyId + R"("})";
  constexpr double kStep = 0.01;
  std::vector<double> busyPings;
  std::vector<double> quietPings;
  std::size_t layerMessages = busy->count(4);  // its "serverid" came before
  auto newPings = [&](FrameTestClient& client, std::vector<double>& at) {
    client.poll();
    while (at.size() < client.count(6)) at.push_back(clock.now() - registered);
  };
  for (int step = 1; step <= 400; ++step) {  // 4 s
    advance(kStep);
    if (step % 10 == 5) {  // the busy client hears from the server every 0.1 s, between the dues
      Packet packet(4);
      packet.Write(check);
      busy->send(packet);
      ++layerMessages;
      ASSERT_TRUE(pumpUntil([&] {
        busy->poll();
        return busy->count(4) >= layerMessages;
      }));
    }
    newPings(*busy, busyPings);
    newPings(*quiet, quietPings);
  }
  // Due at 1.0, 1.5, ... 3.5 s after registration.
  ASSERT_EQ(quietPings.size(), 6u);
  ASSERT_EQ(busyPings.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    const double due = 1.0 + 0.5 * static_cast<double>(k);
    EXPECT_NEAR(quietPings[k], due + 0.25, kStep) << "quiet ping " << k;
    EXPECT_GE(busyPings[k], due - kStep) << "busy ping " << k;
    EXPECT_LE(busyPings[k], due + 0.1 + kStep) << "busy ping " << k << " waited for the next echo only";
  }
  // Every ping of the busy client came in the write of an echo, just before it.
  for (auto frame = busy->frames.begin(); frame != busy->frames.end(); ++frame) {
    if (frame->kind != 6) continue;
    ASSERT_NE(std::next(frame), busy->frames.end());
    EXPECT_EQ(std::next(frame)->kind, 4) << "a ping of the busy client left alone";
  }
}

TEST_F(SocketsOnTheMainThreadTest, AnEchoAndABurstLargerThanTheSocketBuffersArriveWholeAndInOrder) {
  auto client = connectTcp();
  const std::string id = handshake(*client, "u1");
  const std::string own = R"({"type":"server_check","ConnectionId":")" + id + R"("})";
  Packet check(4);
  check.Write(own);
  client->send(check);
  EXPECT_EQ(waitForLayerMessage(*client, "server_check"), own);

  const std::string pad(4000, 'x');
  for (int i = 0; i < 2000; ++i)
    Server::SendDataTo("u1", R"({"type":"bulk","n":)" + std::to_string(i) + R"(,"pad":")" + pad + "\"}");
  int next = 0;
  bool inOrder = true;
  EXPECT_TRUE(pumpUntil([&] {
    while (auto frame = client->take(2)) {
      inOrder =
          inOrder && frame->payload().ReadString().find("\"n\":" + std::to_string(next) + ",") != std::string::npos;
      ++next;
    }
    return next == 2000;
  }));
  EXPECT_EQ(next, 2000);
  EXPECT_TRUE(inOrder);
}

TEST_F(SocketsOnTheMainThreadTest, AFrameAboveTheMaximumEndsTheConnection) {
  auto client = connectTcp();
  std::int32_t slot = 0;
  handshake(*client, "u1", &slot);
  client->sendRaw({0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_TRUE(pumpUntil([&] {
    client->poll();
    return client->closedByPeer() && ServerSockets::client(slot)->disposed;
  }));
  EXPECT_EQ(ServerSockets::GetPlayerSocket("u1"), nullptr);
}

TEST_F(SocketServerTest, KindTwoMessagesReachTheServerWideTable) {
  startServer();
  std::string heard;
  Server::AddPermanentResponseListener("hello",
                                       OnServerResponse(this, "hello", [&](const std::string& json) { heard = json; }));
  auto client = connectTcp();
  handshake(*client, "u1");
  Packet message(2);
  message.Write(R"({"type":"hello","ConnectionId":"u1"})");
  client->send(message);
  EXPECT_TRUE(pumpUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(heard, R"({"type":"hello","ConnectionId":"u1"})");
}

// Frames of every size around the reads' boundaries (a read first takes a few hundred
// bytes, then the reading thread's buffer of 8 KiB at a time), all sent in one write, reach
// the server whole and in order.
TEST_F(SocketServerTest, FramesAcrossTheReadBoundariesArriveWholeAndInOrder) {
  startServer();
  std::vector<std::size_t> heard;
  Server::AddPermanentResponseListener(
      "sized", OnServerResponse(this, "sized", [&](const std::string& json) { heard.push_back(json.size()); }));
  auto client = connectTcp();
  handshake(*client, "u1");
  const std::vector<std::size_t> sizes{40, 200, 240, 256, 257, 600, 8192, 8193, 30000, 41};
  std::vector<std::uint8_t> bytes;
  for (std::size_t size : sizes) {
    std::string json = R"({"type":"sized","pad":")";
    json += std::string(size - json.size() - 2, 'x') + "\"}";
    Packet message(2);
    message.Write(json);
    message.WriteLength();
    const auto frame = message.ToArray();
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  client->sendRaw(bytes);
  EXPECT_TRUE(pumpUntil([&] { return heard.size() == sizes.size(); }));
  EXPECT_EQ(heard, sizes);
}

TEST_F(SocketServerTest, SlotsOfDeadClientsAreReusedBeforeNewOnesAreAppended) {
  startServer(2);
  auto a = connectTcp();
  auto b = connectTcp();
  std::int32_t slotA = 0;
  handshake(*a, "a", &slotA);
  handshake(*b, "b");
  a->close();
  ASSERT_TRUE(pumpUntil([&] { return ServerSockets::client(slotA)->disposed; }));
  auto c = connectTcp();
  std::int32_t slotC = 0;
  handshake(*c, "c", &slotC);
  EXPECT_EQ(slotC, slotA);
  auto d = connectTcp();
  std::int32_t slotD = 0;
  handshake(*d, "d", &slotD);
  EXPECT_EQ(slotD, 3);
  EXPECT_EQ(ServerSockets::slotCount(), 3u);
}

// Between two full scans, the accepts of a burst find a dead instance that sits above the
// free slots they fill, and its slot is reused before a new one is appended. The ghost
// talked last at 50 s, the full scan ran at 122 s (he was still alive then), the burst comes
// at 222 s, when his silence is past the limit and the next full scan is not due yet.
TEST_F(SocketServerTest, ABurstOfAcceptsFindsADeadInstanceAboveTheFreeSlotsAndReusesItsSlot) {
  startServer(4);
  std::vector<std::string> removed;
  Server::onSocketRemove.add([&](const std::string& id) { removed.push_back(id); });
  const std::vector<std::string> ids{"a", "b", "c", "ghost"};
  std::vector<std::unique_ptr<FrameTestClient>> clients;
  std::vector<std::int32_t> slots(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    clients.push_back(connectTcp());
    handshake(*clients.back(), ids[i], &slots[i]);
  }
  ASSERT_EQ(slots.back(), 4);
  advance(50);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Packet answer(6);
    answer.Write(slots[i]);
    clients[i]->send(answer);
    const auto instance = ServerSockets::client(slots[i]);
    ASSERT_TRUE(pumpUntil([&] { return instance->LastResponseTime >= 50; }));
  }
  advance(72);
  auto newcomer = connectTcp();
  std::int32_t newcomerSlot = 0;
  handshake(*newcomer, "newcomer", &newcomerSlot);
  EXPECT_EQ(newcomerSlot, 5);
  const double scannedAt = ServerSockets::LastScanTime();
  EXPECT_GE(scannedAt, 122) << "the newcomer's accept ran the full scan";
  EXPECT_TRUE(removed.empty());

  advance(100);
  for (std::size_t i = 0; i < 3; ++i) clients[i]->close();
  ASSERT_TRUE(pumpUntil([&] { return removed.size() == 3; }));
  // Three accepts fill the three free slots: the ghost above them is found on the way.
  std::vector<std::int32_t> burstSlots;
  std::vector<std::unique_ptr<FrameTestClient>> burst;
  const auto accept = [&] {
    burst.push_back(connectTcp());
    handshake(*burst.back(), "late" + std::to_string(burst.size()), &burstSlots.emplace_back());
  };
  for (int i = 0; i < 3; ++i) accept();
  EXPECT_EQ(ServerSockets::LastScanTime(), scannedAt) << "no full scan ran in the burst";
  EXPECT_THAT(removed, Contains("ghost"));
  EXPECT_FALSE(ServerSockets::GetPlayerSocket("ghost"));
  accept();
  EXPECT_THAT(burstSlots, ElementsAre(1, 2, 3, 4)) << "the freed slots, lowest first, then the ghost's";
  EXPECT_EQ(ServerSockets::slotCount(), 5u) << "no slot appended while one was free";
}

}  // namespace
}  // namespace Corvane::test
