/*
 * Runs the networking client against scripted servers on the loopback address and checks
 * registration, reconnects, frame and queue limits, and the UDP side that depends on a stream.
 * Sockets work in real time while the client's timers follow the virtual clock, so a test pumps
 * until socket work has shown its effect and advances the clock to let the watch loop act. The
 * recorded events and log lines are the main evidence, and many waits count events since the start
 * of the test. A server has to exist before the client connects, because its port is part of the
 * address under which the connection is looked up.
 */
#include "tests/net/client/ClientFixture.hpp"
#include "tests/net/client/ScriptedServer.hpp"

#include "net/client/ClientSendData.hpp"
#include "net/client/ConnectionData.hpp"
#include "net/client/Client_manager.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerBase.hpp"
#include "net/shared/ServerExtensions.hpp"

#include <chrono>
#include <thread>

namespace Corvane::test {
namespace {

using S = ScriptedServer;
using Stream = ScriptedServer::Stream;

// Target for the "bulk" messages of the backlog test, which need just their number read back from
// the JSON.
struct Numbered : ServerBase {
  int n = 0;
};
// Describes the base and n to Boost.Describe, which is how reflection code can find the member by
// name.
BOOST_DESCRIBE_STRUCT(Numbered, (ServerBase), (n))

class StreamConnection : public ClientFixture, public ::testing::WithParamInterface<Stream> {
 protected:
  // The base SetUp resets the shared variables, so the transport switch has to be set after it or
  // it would be lost.
  void SetUp() override {
    ClientFixture::SetUp();
    SharedVariables::setManagerSwitches(GetParam() == Stream::WebSocket, false);
  }

  // With handshake false the server sends no welcome or id by itself, and the test sends those
  // frames step by step.
  S::Options options(bool handshake = true) const {
    S::Options o;
    o.stream = GetParam();
    o.handshake = handshake;
    return o;
  }

  // Connects as master. An empty userId makes the client announce "needID" and take the id the
  // server assigns.
  void connectMaster(const S& server, const std::string& userId = "u7") {
    initialize(server.port());
    Client::ConnectToServer("127.0.0.1", server.port(), {}, true, userId);
  }
};

// Runs the stream tests once per transport, with the transport's name as the suffix of the test
// name.
INSTANTIATE_TEST_SUITE_P(Transports, StreamConnection, ::testing::Values(Stream::Tcp, Stream::WebSocket),
                         [](const auto& info) { return info.param == Stream::Tcp ? "Tcp" : "WebSocket"; });

// Waits on the number of events: one after registration, two after the server closes, three after
// the reconnect. The second welcome brings slot 2, so an id kept from the first connection would
// show.
TEST_P(StreamConnection, WelcomeThenAssignIdRaisesOneConnectedEventAndAReconnectRaisesItAgain) {
  S server(options());
  connectMaster(server);
  ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"master+"}));
  EXPECT_EQ(server.frames(0).at(0), S::join({S::number(1), S::number(1), S::text("u7")}));  // welcomeReceived
  EXPECT_EQ(Client::MyID(), "u7");
  EXPECT_EQ(Client::SocID(), 1);
  EXPECT_TRUE(Client::isMasterConnected());

  server.close(0);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events.back(), "master-");
  EXPECT_FALSE(Client::isMasterConnected());

  runner.advance(5.0);  // the watch loop's next pass reconnects
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events.back(), "master+ again");
  EXPECT_EQ(server.connectionCount(), 2u);
  EXPECT_EQ(Client::SocID(), 2) << "the slot of the new welcome";
  EXPECT_GE(countLog("ReConnect Called for IP => 127.0.0.1:" + std::to_string(server.port())), 1);
}

// Plays the server's side by hand: frame kind 1 is the welcome with slot 5, kind 3 assigns the id
// "c9" and kind 6 is the ping.
TEST_P(StreamConnection, PingsAreAnsweredWithTheConnectionsOwnId) {
  S server(options(false));
  connectMaster(server, "");
  ASSERT_TRUE(pumpUntil([&] { return server.connectionCount() == 1; }));
  server.sendFrame(0, 1, S::join({S::text("hello"), S::number(5)}));
  ASSERT_TRUE(pumpUntil([&] { return server.frames(0).size() == 1; }));
  // The reply to the welcome holds its kind, the slot just received and the user id, which was
  // left empty here.
  EXPECT_EQ(server.frames(0).at(0), S::join({S::number(1), S::number(5), S::text("needID")}));
  EXPECT_TRUE(events.empty());  // welcome alone raises nothing

  server.sendFrame(0, 3, S::join({S::number(5), S::text("c9")}));
  server.sendFrame(0, 6, S::number(5));
  // The second frame is the ping's answer, so the assigned id itself was not answered.
  ASSERT_TRUE(pumpUntil([&] { return server.frames(0).size() == 2; }));
  EXPECT_EQ(server.frames(0).at(1), S::join({S::number(6), S::number(5)}));
  EXPECT_EQ(events, (std::vector<std::string>{"master+"}));
  EXPECT_EQ(Client::MyID(), "c9");
}

// Follows one connection from connecting through connected (welcome) and registered (assigned id)
// to idle (closed by the server). Idle still allows a reconnect, unlike the ended state that
// DisconnectFromServer leaves.
TEST_P(StreamConnection, TheStateFollowsTheHandshakeAndOnlyRegistrationCountsAsConnectedToTheMaster) {
  S server(options(false));
  connectMaster(server);
  // The stream is looked up as TCP for both transports; the switch set in SetUp decides whether it
  // runs over WebSocket.
  const Client_manager* connection =
      NetworkChecker::connection("127.0.0.1:" + std::to_string(server.port()))->connection(ConnectionProtocols::TCP);
  EXPECT_EQ(connection->state(), ConnectionState::connecting);
  ASSERT_TRUE(pumpUntil([&] { return server.connectionCount() == 1; }));
  server.sendFrame(0, 1, S::join({S::text("hello"), S::number(5)}));
  ASSERT_TRUE(pumpUntil([&] { return connection->state() == ConnectionState::connected; }));
  EXPECT_TRUE(connection->isConnected());
  EXPECT_FALSE(Client::isMasterConnected());  // welcome alone is not registration

  server.sendFrame(0, 3, S::join({S::number(5), S::text("c9")}));
  ASSERT_TRUE(pumpUntil([&] { return connection->state() == ConnectionState::registered; }));
  EXPECT_TRUE(Client::isMasterConnected());

  server.close(0);
  ASSERT_TRUE(pumpUntil([&] { return connection->state() == ConnectionState::idle; }));
  EXPECT_FALSE(Client::isMasterConnected());
  EXPECT_TRUE(connection->allowReconnect());
  EXPECT_EQ(events, (std::vector<std::string>{"master+", "master-"}));
}

TEST_P(StreamConnection, DisconnectFromServerEndsTheConnectionForGood) {
  S server(options());
  connectMaster(server);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  Client_manager* connection = NetworkChecker::connection(address)->connection(ConnectionProtocols::TCP);
  connection->DisconnectFromServer();
  EXPECT_EQ(connection->state(), ConnectionState::ended);
  // No pumping comes before this check, so the disconnected event has to be raised within the call
  // itself.
  EXPECT_EQ(events, (std::vector<std::string>{"master+", "master-"}));
  // Twice the five seconds after which other tests see a reconnect, so a connection still open to
  // retrying would have come back.
  runner.advance(10.0);  // watch loop passes: nothing reconnects
  EXPECT_EQ(connection->state(), ConnectionState::ended);
  EXPECT_EQ(server.connectionCount(), 1u);
}

// The server completes the handshake and then leaves its socket unread, so sent data piles up
// first in the kernel and then in the client's queue. Passing the limit has to end the connection
// with a log line that gives the cause, and the watch loop then connects anew.
TEST_P(StreamConnection, AServerThatStopsReadingIsDroppedOnceTheSendQueueIsFullAndReconnected) {
  // 2 * 1024 * 1024 is the 2097152 that the expected log line prints.
  SharedVariables::setMaxSendQueueBytes(2 * 1024 * 1024);  // at least the largest frame
  S::Options o = options();
  o.readAfterRegistration = false;
  S server(o);
  connectMaster(server);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  // 64 KiB frames until the kernel's buffers and then the queue are full.
  const std::string payload(64 * 1024, 'x');
  // At most 400 sends of 64 KiB, about 25 MiB, against a queue of 2 MiB. The loop stops early once
  // the disconnect event arrives.
  for (int i = 0; i < 400 && events.size() == 1; ++i) {
    Client::SendDataToMaster(R"({"type":"chat","text":")" + payload + "\"}", ConnectionProtocols::TCP);
    // Gives the socket side a moment of real time between sends; the frame that follows drains
    // what it queued for the main thread.
    ThreadManager::WaitForWork(std::chrono::milliseconds(1));
    runner.advance(0.02);
  }
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events.back(), "master-");
  EXPECT_EQ(countLog(std::string(GetParam() == Stream::Tcp ? "TCP" : "WebSocket") +
                     " connection to 127.0.0.1:" + std::to_string(server.port()) +
                     " ended :: send queue above 2097152 bytes: the server stopped reading"),
            1);
  runner.advance(5.0);  // the watch loop's next pass reconnects
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events.back(), "master+ again");
}

// The main thread falls behind a server that sends faster than it takes frames: reads wait
// once the backlog reaches its bound (the rest waits in the kernel and the server's queue) and
// go on as frames are taken, so memory stays bounded and nothing is lost or reordered.
TEST_P(StreamConnection, ReadsWaitWhileTheMainThreadIsBehindAndGoOnWithoutLosingAFrame) {
  // Small limits, set before connecting, make the bound easy to pass: 64 KiB of backlog against
  // frames of up to 16 KiB.
  SharedVariables::setMaxFrameLength(16 * 1024);
  SharedVariables::setMaxSendQueueBytes(64 * 1024);
  S server(options());
  connectMaster(server);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  const Client_manager* connection =
      NetworkChecker::connection("127.0.0.1:" + std::to_string(server.port()))->connection(ConnectionProtocols::TCP);
  std::vector<int> heard;
  Client::AddPermanentResponseListener(
      "bulk", [&](const std::string& json) { heard.push_back(ServerExtensions::FromJson<Numbered>(json).n); });
  constexpr int kFrames = 2000;  // about 2 MiB, thirty times the bound
  // Taken after registration, so the bytes of the handshake do not count towards the backlog
  // measured below.
  const std::uint64_t before = connection->bytesReceived();
  std::size_t sent = 0;
  S::Bytes write;  // 16 frames a write (a WebSocket message stays below two maximum frames)
  for (int n = 0; n < kFrames; ++n) {
    const S::Bytes frame = S::frame(
        2, S::text(R"({"type":"bulk","n":)" + std::to_string(n) + R"(,"pad":")" + std::string(1000, 'p') + "\"}"));
    write.insert(write.end(), frame.begin(), frame.end());
    // Writes go out after n = 15, 31 and so on. 2000 frames make exactly 125 full writes; the
    // second condition matters if kFrames stops being a multiple of 16, when the last partial
    // batch would otherwise stay unsent.
    if (n % 16 == 15 || n == kFrames - 1) {
      sent += write.size();
      // The exchange hands the batch over and leaves an empty buffer for the next one.
      server.sendRaw(0, std::exchange(write, {}));
    }
  }
  // No drain: whatever the socket reads waits for the main thread.
  for (int i = 0; i < 40 && connection->bytesReceived() - before < sent; ++i) {
    // Up to 40 rounds of 5 ms give the socket side time to read, while no frame runs to take
    // anything from the queue. Pumping here would empty the backlog and defeat the check.
    detail::SocketWorkers::drainForTests();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // 98304 bytes at most: the bound of 65536 plus room for two frames of the maximum length.
  // Roughly 2 MiB were sent, so reading without a stop would go far past it.
  EXPECT_LT(connection->bytesReceived() - before, 64 * 1024 + 2 * 16 * 1024) << "reads wait at the bound";
  ASSERT_TRUE(pumpUntil([&] { return heard.size() == kFrames; }));
  // The count is already 2000, so finding n at position n rules out loss, repeats and a changed
  // order together.
  for (int n = 0; n < kFrames; ++n) ASSERT_EQ(heard[static_cast<std::size_t>(n)], n);
  EXPECT_EQ(events.size(), 1u) << "the connection stays up";
}

// The server stays silent after the handshake. At 4.5 virtual seconds the connection still stands;
// at 6.5 the check has dropped it, and 1.5 seconds later a pass of the watch loop reconnects.
TEST_P(StreamConnection, FiveSecondsOfSilenceDropTheConnectionAndALaterPassReconnects) {
  S server(options());
  connectMaster(server);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  runner.advance(4.5);
  EXPECT_EQ(events.size(), 1u);  // not yet 5 seconds
  runner.advance(2.0);
  // Checked without pumping, because the drop comes from the virtual timer and not from socket
  // work.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events.back(), "master-");
  EXPECT_EQ(countLog("Socket Disconnected from check of 5 Sec = > 127.0.0.1:" + std::to_string(server.port()) +
                     " Internet=>True"),
            1);
  runner.advance(1.5);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events.back(), "master+ again");
}

TEST_P(StreamConnection, FramesOfOneReadReachListenersInOrderDuringTheNextDrain) {
  S server(options());
  connectMaster(server);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  std::vector<std::string> calls;
  Client::AddPermanentResponseListener("a", [&](const std::string& json) { calls.push_back(json); });
  Client::AddPermanentResponseListener("b", [&](const std::string& json) { calls.push_back(json); });
  const std::string one = R"({"type":"a","n":1})", two = R"({"type":"b","n":2})", three = R"({"type":"a","n":3})";
  server.sendRaw(0, S::join({S::frame(2, S::text(one)), S::frame(2, S::text(two)), S::frame(2, S::text(three))}));
  // Waits until something is queued but runs no frame, so the listeners cannot have been called
  // yet. pumpUntil then does the draining.
  ASSERT_TRUE(ThreadManager::WaitForWork(std::chrono::seconds(10)));
  EXPECT_TRUE(calls.empty());  // queued, not yet drained
  ASSERT_TRUE(pumpUntil([&] { return calls.size() == 3; }));
  EXPECT_EQ(calls, (std::vector<std::string>{one, two, three}));
}

// A length no frame can have means the stream has lost its place: reading on from there would
// take what follows (pings included) as the body of some frame that never ends.
TEST_P(StreamConnection, ALengthNoFrameCanHaveEndsTheConnectionWithALogLineAndItReconnects) {
  // Low enough for 65 to be too long, while the handshake and the 16-character "after" message
  // still fit.
  SharedVariables::setMaxFrameLength(64);
  // One above the maximum, then zero and a negative length, which have a message of their own.
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {65, "Frame length 65 is above the maximum of 64 bytes"},
      {0, "Frame length 0 cannot start a frame: the stream lost its place"},
      {-7, "Frame length -7 cannot start a frame: the stream lost its place"},
  };
  S server(options());
  connectMaster(server);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  std::vector<std::string> heard;
  Client::AddPermanentResponseListener("after", [&](const std::string& json) { heard.push_back(json); });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [length, line] = cases[i];
    // The frame behind it in the same write is not taken as if the stream were still in step.
    server.sendRaw(i, S::join({S::number(length), S::frame(2, S::text(R"({"type":"after"})"))}));
    // The first registration is one event and each case adds two. Case 0 waits for 2 events and
    // then 3, case 1 for 4 and then 5, case 2 for 6 and then 7. The index i also names the
    // server's connection, as each case starts on a new one.
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 2 * i + 2; })) << length;
    EXPECT_EQ(events.back(), "master-");
    EXPECT_EQ(countLog(std::string(GetParam() == Stream::Tcp ? "TCP" : "WebSocket") +
                       " connection to 127.0.0.1:" + std::to_string(server.port()) + " ended :: " + line),
              1)
        << length;
    runner.advance(5.0);  // the watch loop reconnects
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 2 * i + 3; })) << length;
    EXPECT_EQ(events.back(), "master+ again");
  }
  // Three "after" messages were sent, each behind a bad length, and none may reach the listener.
  EXPECT_TRUE(heard.empty());
}

// Ends two connections at once, one registered and one still trying, and then lets 30 virtual
// seconds pass. Neither may be dialled again, and the checker must hold no connection at all.
TEST_P(StreamConnection, AfterDisconnectFromServerNoConnectionEverComesBack) {
  S server(options());
  int refusedPort = 0;
  {
    // The short-lived server picks a port and gives it up at the end of the scope, so a connect to
    // that port finds no listener.
    S gone(options());
    refusedPort = gone.port();
  }
  connectMaster(server);
  Client::ConnectToServer("127.0.0.1", refusedPort, {}, false, "");  // never answers
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  Client::DisconnectFromServer();
  EXPECT_EQ(events, (std::vector<std::string>{"master+", "master-"}));
  // The process-wide user id goes back to its placeholder, so "u7" does not outlive the
  // connections.
  EXPECT_EQ(Client::MyID(), "ID Not Assigned");
  for (int i = 0; i < 30; ++i) {
    runner.advance(1.0);
    ThreadManager::WaitForWork(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(server.connectionCount(), 1u);
  EXPECT_EQ(countLog("ReConnect Called"), 0);
  EXPECT_EQ(NetworkChecker::connectionCount(), 0u);
}

// A refused connect leaves the state at connecting instead of raising a disconnected event, since
// nothing was connected. The watch loop is what tries again.
TEST_F(ClientFixture, ARefusedConnectStaysConnectingThenRetriesAboutEveryFewSeconds) {
  int port = 0;
  {
    S gone(S::Options{});
    port = gone.port();
  }
  initialize(port);
  Client::ConnectToServer("127.0.0.1", port, {}, true, "u7");
  const Client_manager* connection =
      NetworkChecker::connection("127.0.0.1:" + std::to_string(port))->connection(ConnectionProtocols::TCP);
  // The refusal arrives in real time, so its log line is awaited before the virtual clock moves
  // on.
  ASSERT_TRUE(pumpUntil([&] { return countLog("Connect to 127.0.0.1") == 1; }));
  EXPECT_TRUE(connection->isConnecting());
  runner.advance(4.0);
  EXPECT_TRUE(connection->isConnecting());
  for (int i = 0; i < 20; ++i) {
    runner.advance(1.0);
    ThreadManager::WaitForWork(std::chrono::milliseconds(1));
  }
  EXPECT_GE(countLog("ReConnect Called for IP => 127.0.0.1:" + std::to_string(port)), 2);
  // About 24 virtual seconds pass in all, so 2 to 8 retries mean one every 3 to 12 seconds. The
  // range leaves room for how real refusals fall between the passes.
  EXPECT_LE(countLog("ReConnect Called for IP => 127.0.0.1:" + std::to_string(port)), 8);
  EXPECT_TRUE(events.empty());
}

// Covers the whole UDP path: the hello with the key, a ping, a JSON send, and then a broken
// datagram with the new hello it leads to.
TEST_F(ClientFixture, UdpSaysHelloWithTheStreamsKeyAndLaterDatagramsCarryTheIdFromItsWelcome) {
  S::Options o;
  o.udp = true;
  o.udpKey = "k3y";
  S server(o);
  initialize(server.port());
  Client::ConnectToServer("127.0.0.1", server.port(), {ConnectionProtocols::UDP}, true, "u7");
  ConnectionData* data = NetworkChecker::connection("127.0.0.1:" + std::to_string(server.port()));
  // The caller asked for UDP alone, yet the stream is added in front of it, because the stream's
  // registration supplies the key for the hello.
  ASSERT_EQ(data->connectionCount(), 2u);  // TCP first, then UDP
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events, (std::vector<std::string>{"master+", "master+"}));
  // Client id 0, no kind; the key from the stream's assign_ID after the id.
  EXPECT_EQ(server.datagrams().at(0), S::join({S::number(0), S::text("u7_k3y")}));

  server.sendDatagram(S::frame(6, S::number(9)));
  ASSERT_TRUE(pumpUntil([&] { return server.datagrams().size() == 2; }));
  // A later datagram starts with the client id 9, followed by the frame kind and its body; the
  // hello had 0 and no kind.
  EXPECT_EQ(server.datagrams().at(1), S::join({S::number(9), S::number(6), S::number(9)}));

  Client::SendDataToMaster(R"({"type":"x"})", ConnectionProtocols::UDP);
  ASSERT_TRUE(pumpUntil([&] { return server.datagrams().size() == 3; }));
  EXPECT_EQ(server.datagrams().at(2), S::join({S::number(9), S::number(2), S::text(R"({"type":"x"})")}));

  // A datagram too short for a frame ends the UDP connection, which leaves the process-wide
  // id (the stream's slot) alone; the watch loop says hello again and it registers anew.
  server.sendDatagram({1, 2, 3});
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events.back(), "master-");
  // 1 is the slot from the stream's welcome. Losing the UDP connection, whose own id was 9, must
  // not clear or replace it.
  EXPECT_EQ(NetworkChecker::myId(), 1);
  runner.advance(5.0);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 4; }));
  EXPECT_EQ(events.back(), "master+ again");
  // The new hello starts from client id 0 again, not from the 9 of the lost registration.
  EXPECT_EQ(server.datagrams().back(), S::join({S::number(0), S::text("u7_k3y")}));
}

// The ticket is joined to the user id as "u7_1.99.ab.cd" in the stream's reply to the welcome. The
// UDP hello keeps "u7_k3y", because its suffix is the key that the server compares.
TEST_F(ClientFixture, ASeatTicketRidesTheStreamRegistrationOfAUserIdOnly) {
  S::Options o;
  o.udp = true;
  o.udpKey = "k3y";
  S server(o);
  initialize(server.port());
  Client::SetSeatTicket("1.99.ab.cd");
  Client::ConnectToServer("127.0.0.1", server.port(), {ConnectionProtocols::UDP}, true, "u7");
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(server.frames(0).at(0), S::join({S::number(1), S::number(1), S::text("u7_1.99.ab.cd")}));
  EXPECT_EQ(server.datagrams().at(0), S::join({S::number(0), S::text("u7_k3y")})) << "the hello keeps its UDP key";
  // The ticket must not appear in any log line, including those written while connecting.
  for (const auto& line : log) EXPECT_EQ(line.find("1.99.ab.cd"), std::string::npos) << line;

  // Without a user id the client announces the server-given id, which no ticket vouches for.
  S anonymous(S::Options{});
  Client::ConnectToServer("127.0.0.1", anonymous.port(), {ConnectionProtocols::TCP}, false, "");
  ASSERT_TRUE(pumpUntil([&] { return anonymous.frames(0).size() == 1; }));
  EXPECT_EQ(anonymous.frames(0).at(0), S::join({S::number(1), S::number(1), S::text("needID")}));
}

// A registered master (stream only) and a game server over TCP and UDP, whose stream hands
// the UDP key "g4me".
class GameServerUdp : public ClientFixture {
 protected:
  static S::Options gameOptions() {
    S::Options o;
    o.udp = true;
    o.udpKey = "g4me";
    return o;
  }

  // Registers the master first so that the process-wide id is set before the game server is
  // dialled. The tests can then tell whether the game server's UDP side changes it.
  // ConnectMultiple just starts the game connections; the tests wait for three events, "master+"
  // and two "game+".
  void SetUp() override {
    ClientFixture::SetUp();
    initialize(master.port());
    Client::ConnectToServer("127.0.0.1", master.port(), {}, true, "u7");
    ASSERT_TRUE(pumpUntil([&] { return Client::isMasterConnected(); }));
    processId = NetworkChecker::myId();
    ASSERT_NE(processId, 0);
    NetworkChecker::ConnectMultiple("127.0.0.1", game.port(), {ConnectionProtocols::TCP, ConnectionProtocols::UDP},
                                    false, "u7");
  }

  S master{S::Options{}};
  S game{gameOptions()};
  // Has to stay below game, since members are initialized in order of declaration and this one
  // reads its port.
  const std::string gameAddress = "127.0.0.1:" + std::to_string(game.port());
  std::int32_t processId = 0;
};

// The UDP side cannot say hello until the stream has registered and passed on the key. During that
// wait the process-wide id has to stay as the master set it, because a UDP send without an id does
// not leave.
TEST_F(GameServerUdp, AUdpWaitingForItsKeyKeepsTheProcessWideIdSoUdpSendsLeave) {
  ASSERT_TRUE(pumpUntil([&] { return !game.datagrams().empty(); })) << "the hello, once the stream gave the key";
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));  // master+, then both game protocols
  EXPECT_EQ(NetworkChecker::myId(), processId);
  ClientSendData::sendJson(R"({"type":"x"})", ConnectionProtocols::UDP, gameAddress);
  EXPECT_TRUE(pumpUntil([&] { return game.datagrams().size() == 2; })) << "a UDP send to the game server leaves";
}

TEST_F(GameServerUdp, AUdpReconnectKeepsTheProcessWideIdSoObjectSyncResumes) {
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  const Client_manager* udp = NetworkChecker::connection(gameAddress)->connection(ConnectionProtocols::UDP);

  // The game server ends the datagram connection; the watch loop says hello again and it
  // registers anew, while the master connection never left.
  game.sendDatagram({1, 2, 3});
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 4; }));
  EXPECT_EQ(events.back(), "game-");
  // The connection is down at this point, so the send gives a log line and no datagram. It is not
  // kept for later either: one more datagram is expected after the reconnect, for the new send.
  ClientSendData::sendJson(R"({"type":"on_interpolate_cube"})", ConnectionProtocols::UDP, gameAddress);
  EXPECT_EQ(countLog("Error sending data to server via UDP"), 1) << "a send while it is down is reported lost";
  runner.advance(5.0);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 5; }));
  EXPECT_EQ(events.back(), "game+ again");
  EXPECT_EQ(game.datagrams().back(), S::join({S::number(0), S::text("u7_g4me")}));
  EXPECT_EQ(NetworkChecker::myId(), processId);

  const std::size_t before = game.datagrams().size();
  ClientSendData::sendJson(R"({"type":"on_interpolate_cube"})", ConnectionProtocols::UDP, gameAddress);
  ASSERT_TRUE(pumpUntil([&] { return game.datagrams().size() == before + 1; }))
      << "the send after the reconnect leaves";
  // The datagram carries the UDP connection's own id, which may differ from the process-wide one
  // checked above.
  EXPECT_EQ(game.datagrams().back(),
            S::join({S::number(udp->myId()), S::number(2), S::text(R"({"type":"on_interpolate_cube"})")}));
}

TEST_F(GameServerUdp, ObjectSyncWhileTheUdpIsDownLogsOneLineAndTheCountOfDropsWhenItIsBack) {
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  game.sendDatagram({1, 2, 3});  // the server ends the datagram connection
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 4; }));
  int errorLines = 0;
  // Subscribed after the outage began, so the count holds just the error lines caused by the sends
  // below.
  NetLog::subscribe([&](NetLog::Level level, const std::string&) { errorLines += level == NetLog::Level::Error; });

  const auto syncSends = [&](int count) {
    for (int i = 0; i < count; ++i)
      ClientSendData::sendCorvaneJson(R"({"type":"on_interpolate_cube"})", ConnectionProtocols::UDP, gameAddress);
  };
  syncSends(40);
  EXPECT_EQ(errorLines, 1) << "one line for the outage, not one per frame";
  EXPECT_EQ(countLog("Error sending data to server via UDP (" + gameAddress + " is not connected"), 1);

  runner.advance(5.0);  // the watch loop says hello again
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 5; }));
  // All 40 sends count as dropped, including the first one, which also wrote the error line.
  EXPECT_EQ(countLog("UDP connection to " + gameAddress + " is back: 40 frame(s) dropped while it was down"), 1);

  // A second outage is reported anew, and ending the connection for good tells its count.
  game.sendDatagram({1, 2, 3});
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 6; }));
  syncSends(3);
  // Two in the whole test, one per outage: the line for the first 40 sends and a new one for these
  // 3.
  EXPECT_EQ(countLog("Error sending data to server via UDP"), 2);
  // A connection ended for good never comes back to report its drops, so the count has to be told
  // here.
  NetworkChecker::connection(gameAddress)->Disconnect(ConnectionProtocols::UDP);
  EXPECT_EQ(countLog("UDP connection to " + gameAddress + " ended: 3 frame(s) dropped while it was down"), 1);
}

TEST_F(GameServerUdp, DatagramsTheSocketRefusesAreOneLineAndTheNextOneThatLeavesCountsThem) {
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  // 70 KiB is more than a UDP datagram can carry (at most 65507 bytes of payload over IPv4), so
  // the socket refuses it while the connection itself is up.
  const std::string tooLarge = R"({"type":"x","pad":")" + std::string(70 * 1024, 'p') + R"("})";
  for (int i = 0; i < 5; ++i) ClientSendData::sendJson(tooLarge, ConnectionProtocols::UDP, gameAddress);
  // Taken after the refused sends, so the one datagram expected next is the small one.
  const std::size_t before = game.datagrams().size();
  ClientSendData::sendJson(R"({"type":"x"})", ConnectionProtocols::UDP, gameAddress);
  ASSERT_TRUE(pumpUntil([&] { return game.datagrams().size() == before + 1; })) << "the small one leaves";
  ASSERT_TRUE(pumpUntil([&] { return countLog("Sending to server via UDP works again") == 1; }));
  // The colon matters, as countLog compares prefixes: a send on a connection that is down writes
  // "UDP (" instead.
  EXPECT_EQ(countLog("Error sending data to server via UDP: "), 1) << "one line for the run, not one per datagram";
  EXPECT_EQ(countLog("Sending to server via UDP works again: 5 send(s) had failed in a row"), 1);
  EXPECT_EQ(events.size(), 3u) << "a refused datagram does not end the connection";
}

TEST_F(GameServerUdp, ADatagramLargerThanOneStreamReadArrivesWholeAndKeepsTheConnection) {
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  std::vector<std::size_t> heard;
  Client::AddPermanentResponseListener("table_state", [&](const std::string& json) { heard.push_back(json.size()); });
  const std::string json = R"({"type":"table_state","pad":")" + std::string(20000, 'p') + R"("})";
  game.sendDatagram(S::frame(2, S::text(json)));
  // Also stops on a fourth event, so a dropped connection fails the checks below at once instead
  // of using up the whole time limit.
  ASSERT_TRUE(pumpUntil([&] { return !heard.empty() || events.size() > 3; }));
  EXPECT_EQ(heard, (std::vector<std::size_t>{json.size()}));
  EXPECT_EQ(events.size(), 3u) << "the UDP connection stays up";
}

// The key belongs to the stream's registration, so a new stream with the key "g4me2" makes the old
// UDP registration useless. The client has to drop it and say hello with the new key, without
// waiting for the old one to fall silent.
TEST_F(GameServerUdp, AStreamReconnectWithANewKeyHasTheUdpSayHelloAgainAtOnce) {
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  game.close(0);
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 4; }));
  EXPECT_EQ(events.back(), "game-");
  runner.advance(5.0);  // the stream reconnects and registers with the key "g4me2"
  ASSERT_TRUE(pumpUntil([&] {
    return game.datagrams().back() == S::join({S::number(0), S::text("u7_g4me2")});
  })) << "the old key's binding is gone with the old registration";
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 7; }));
  // The first "game-" is the closed stream, the second the UDP side given up for the new key. Both
  // then register again, while the master raises nothing further.
  EXPECT_EQ(events,
            (std::vector<std::string>{"master+", "game+", "game+", "game-", "game-", "game+ again", "game+ again"}));
  const std::size_t before = game.datagrams().size();
  ClientSendData::sendJson(R"({"type":"x"})", ConnectionProtocols::UDP, gameAddress);
  EXPECT_TRUE(pumpUntil([&] { return game.datagrams().size() == before + 1; }));
}

// Nothing is connected, so no welcome has set an id. The first log line appears and the second
// does not, which shows that the send stopped between them.
TEST_F(ClientFixture, AUdpSendBeforeTheProcessHasAClientIdSendsNothing) {
  initialize();
  Client::SendDataToMaster(R"({"type":"x"})", ConnectionProtocols::UDP);
  EXPECT_EQ(countLog("UDP Data Send 0"), 1);
  EXPECT_EQ(countLog("UDP Data Send 1"), 0);
}

}  // namespace
}  // namespace Corvane::test
