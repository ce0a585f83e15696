// TLS on the stream transports, end to end inside the process: a real socket server with a
// test CA's certificate, and the client's own TCP and WebSocket nodes.

#include "tests/net/server/ServerFixture.hpp"
#include "tests/net/tls/TestCertificates.hpp"

#include "net/client/TCP.hpp"
#include "net/client/WebTcpClientNode.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/server/MatchMaking.hpp"
#include "net/server/RelayRoom.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/FrameLayout.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane::test {
namespace {

enum class Transport { tcp, webSocket };

const char* nameOf(Transport t) { return t == Transport::tcp ? "TCP" : "WebSocket"; }

// Everything a client node reports, in order.
class RecordingOwner final : public NodeOwner {
 public:
  // Stores a copy of the whole frame, its kind included, because first() reads the kind again
  // later.
  void onFrame(std::uint64_t, std::vector<std::uint8_t>& body) override { frames.push_back(body); }
  void onNodeOpened(std::uint64_t) override { opened = true; }
  // Start, connect and send failures go to one list, so a test that expects a single reason also
  // notices a second one of another sort.
  void onNodeStartFailed(std::uint64_t, const std::string& error) override { failures.push_back(error); }
  void onNodeConnectFailed(std::uint64_t, const std::string& error) override { failures.push_back(error); }
  void onNodeClosed(std::uint64_t, const std::string& reason) override { closes.push_back(reason); }
  void onNodeSendFailed(std::uint64_t, const std::string& error) override { failures.push_back(error); }
  void onNodeSendsResumed(std::uint64_t, std::uint64_t) override {}

  // The payload (after the kind) of the first frame of `kind` received, if any.
  [[nodiscard]] std::optional<Packet> first(std::int32_t kind) const {
    // Searches from the oldest frame, so repeated calls give the same match. Reading the kind
    // moves the packet on, and the caller's next read is the payload.
    for (const auto& frame : frames) {
      Packet packet{std::span<const std::uint8_t>(frame)};
      if (packet.ReadInt() == kind) return packet;
    }
    return std::nullopt;
  }

  bool opened = false;
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::string> failures;
  std::vector<std::string> closes;
};

// One client node of either transport.
class ClientNode {
 public:
  ClientNode(Transport transport, std::shared_ptr<RecordingOwner> owner, const NodeSettings& settings) {
    if (transport == Transport::tcp) {
      tcp_ = std::make_unique<TCP>(owner, 1, settings);
    } else {
      ws_ = std::make_unique<WebTcpClientNode>(owner, 1, settings);
    }
  }
  // Like send, picks the node by testing tcp_, which is null for a WebSocket client.
  void connect(int port) { tcp_ ? tcp_->Connect("127.0.0.1", port) : ws_->Connect("127.0.0.1", port); }
  void send(Packet& packet) {
    // Callers write only the kind and the payload. The frame is finished here, before its bytes
    // are copied out, and the copy is then moved into the node.
    FrameLayout::finishStreamFrame(packet);
    const auto bytes = packet.ToArray();
    std::vector<std::uint8_t> frame(bytes.begin(), bytes.end());
    tcp_ ? tcp_->SendData(std::move(frame)) : ws_->SendData(std::move(frame));
  }

 private:
  // The constructor sets exactly one of these two, by transport, and the other stays null.
  std::unique_ptr<TCP> tcp_;
  std::unique_ptr<WebTcpClientNode> ws_;
};

// Puts a TLS server and client nodes in one process. The certificates are made once for the suite,
// since each set takes several openssl runs, while the workers, the owner and the node belong to
// one test.
class TlsTransportTest : public ServerFixture {
 protected:
  static void SetUpTestSuite() { certificates_ = std::make_unique<TestCertificates>(); }
  static void TearDownTestSuite() { certificates_.reset(); }

  void TearDown() override {
    // The node goes before the workers it runs on are drained, and both before the fixture takes
    // the server down.
    node.reset();
    workers.drain();
    ServerFixture::TearDown();
  }

  // A TLS server of the transport presenting the test CA's certificate for "localhost".
  void startTlsServer(Transport transport, int roomLoops = 1) {
    // The transport is chosen by a shared switch and not by the options, so it is set before the
    // server starts.
    SharedVariables::setManagerSwitches(transport == Transport::webSocket, false);
    ServerOptions options;
    options.roomLoops = roomLoops;
    options.tls.enabled = true;
    options.tls.certificateFile = certificates_->serverCertificateFile();
    options.tls.privateKeyFile = certificates_->serverKeyFile();
    startServerWith(4, options);
  }

  // Needs a running server, whose port it asks for. The node reports to the current owner, so a
  // test that wants an empty record replaces owner before this call.
  void connect(Transport transport, const std::string& caFile, const std::string& hostName) {
    NodeSettings settings;
    settings.workers = &workers;
    settings.tls.enabled = true;
    settings.tls.caFile = caFile;
    settings.tls.hostName = hostName;
    node = std::make_unique<ClientNode>(transport, owner, settings);
    node->connect(ServerSockets::Port());
  }

  static std::unique_ptr<TestCertificates> certificates_;
  // Declared before node, so it outlives it: the node's settings hold a plain pointer to these
  // workers.
  detail::SocketWorkers workers{1};
  std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
  std::unique_ptr<ClientNode> node;
};

std::unique_ptr<TestCertificates> TlsTransportTest::certificates_;

// The certificate names both "localhost" and 127.0.0.1: an empty host name checks the
// address the client connects to.
TEST_F(TlsTransportTest, AClientTrustingTheCaRegistersAndExchangesFramesOverBothTransports) {
  // Four rounds: each transport with the DNS name and with an empty name. Each round has a server,
  // an owner and a node of its own.
  for (const Transport transport : {Transport::tcp, Transport::webSocket}) {
    for (const std::string hostName : {"localhost", ""}) {
      SCOPED_TRACE(std::string(nameOf(transport)) + " host name '" + hostName + "'");
      startTlsServer(transport);
      owner = std::make_shared<RecordingOwner>();
      connect(transport, certificates_->caFile(), hostName);

      // A failure ends the wait too, so a refused connection is reported with its reason at once
      // and not as a time-out.
      ASSERT_TRUE(pumpUntil([&] { return owner->first(1).has_value() || !owner->failures.empty(); }));
      ASSERT_TRUE(owner->failures.empty()) << owner->failures.front();
      EXPECT_TRUE(owner->opened);

      // The welcome carries a text, skipped here, and then a number. The reply has to give that
      // number back ahead of the id the client wants.
      auto greeting = *owner->first(1);  // the server's welcome
      (void)greeting.ReadString();
      Packet reply(1);
      reply.Write(greeting.ReadInt());
      reply.Write(std::string("player-7"));
      node->send(reply);

      ASSERT_TRUE(pumpUntil([&] { return owner->first(3).has_value(); })) << "assign_ID answers the registration";
      // This answer holds a number and then a text; the id the client asked for must appear in the
      // text.
      auto assigned = *owner->first(3);
      (void)assigned.ReadInt();
      EXPECT_NE(assigned.ReadString().find("player-7"), std::string::npos);

      // The server and the queue are static, so each round clears them itself, client side first.
      // Work left over from one round would otherwise run in the next.
      node.reset();
      workers.drain();
      Server::reset();
      ThreadManager::reset();
    }
  }
}

TEST_F(TlsTransportTest, AWrongHostNameOrAnUntrustedCertificateIsRefusedWithOneClearReason) {
  // One refusal: which CA the client trusts, the name it expects, and the exact reason it must
  // report.
  struct Case {
    const char* what;
    bool trustTestCa;
    const char* hostName;
    const char* reason;
  };
  // Each row breaks one thing. The first two trust the right CA but expect a name or an address
  // the certificate does not list; the third expects the right name but trusts the CA that did not
  // sign it.
  const Case cases[] = {
      {"wrong host name", true, "wrong.example",
       "TLS handshake refused: the server's certificate is not for 'wrong.example'"},
      {"wrong address", true, "127.0.0.2", "TLS handshake refused: the server's certificate is not for '127.0.0.2'"},
      {"untrusted CA", false, "localhost",
       "TLS handshake refused: the server's certificate is not trusted (unable to get local issuer certificate)"},
  };
  for (const Transport transport : {Transport::tcp, Transport::webSocket}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(nameOf(transport)) + " " + c.what);
      startTlsServer(transport);
      owner = std::make_shared<RecordingOwner>();
      connect(transport, c.trustTestCa ? certificates_->caFile() : certificates_->otherCaFile(), c.hostName);

      ASSERT_TRUE(pumpUntil([&] { return !owner->failures.empty(); }));
      // Compares the whole list, so a second report fails the test as well as a different wording.
      EXPECT_EQ(owner->failures, std::vector<std::string>{c.reason});
      EXPECT_FALSE(owner->opened);
      EXPECT_TRUE(owner->frames.empty()) << "no frame crosses a refused handshake";

      node.reset();
      workers.drain();
      Server::reset();
      ThreadManager::reset();
    }
  }
}

// Frames larger than a TLS record and than a read, both ways, and a drain's burst that
// leaves as one batch: everything arrives whole and in order.
TEST_F(TlsTransportTest, LargeFramesAndABatchedBurstCrossBothTransportsWholeAndInOrder) {
  for (const Transport transport : {Transport::tcp, Transport::webSocket}) {
    SCOPED_TRACE(nameOf(transport));
    startTlsServer(transport);
    owner = std::make_shared<RecordingOwner>();
    connect(transport, certificates_->caFile(), "localhost");
    ASSERT_TRUE(pumpUntil([&] { return owner->first(1).has_value() || !owner->failures.empty(); }));
    ASSERT_TRUE(owner->failures.empty()) << owner->failures.front();
    auto greeting = *owner->first(1);
    (void)greeting.ReadString();
    Packet reply(1);
    reply.Write(greeting.ReadInt());
    reply.Write(std::string("player-7"));
    node->send(reply);
    ASSERT_TRUE(pumpUntil([&] { return owner->first(3).has_value(); }));

    // A TLS record holds at most 16384 bytes of plain text. Four make 65536, so 70000 bytes need a
    // fifth.
    const std::string bigPad(70000, 'p');  // more than four records
    std::size_t padSeen = 0;
    std::vector<std::string> sent;
    Server::AddPermanentResponseListener(
        "burst", OnServerResponse(this, "burst", [&](const std::string& text) {
          // Taken from the text the server received. It must be larger than the pad alone, since
          // the other keys are in it too, which shows that the big frame came through in this
          // direction.
          padSeen = text.size();
          for (int i = 0; i < 150; ++i) {
            // Messages 7, 57 and 107 get the big pad and the others i characters, so 0 to 149.
            // Small frames thus stand before and after each large one, where a mistake in
            // splitting or joining would show.
            const std::string pad = i % 50 == 7 ? bigPad : std::string(static_cast<std::size_t>(i), 'x');
            sent.push_back(R"({"type":"n","i":)" + std::to_string(i) + R"(,"pad":")" + pad + R"("})");
            Server::SendDataTo("player-7", sent.back());
          }
        }));
    Packet burst(2);
    burst.Write(R"({"type":"burst","ConnectionId":"player-7","pad":")" + bigPad + R"("})");
    node->send(burst);

    std::vector<std::string> received;
    ASSERT_TRUE(pumpUntil([&] {
      // Each poll collects from all frames so far, so the list starts empty again; otherwise the
      // same frames would be counted twice.
      received.clear();
      for (const auto& frame : owner->frames) {
        Packet packet{std::span<const std::uint8_t>(frame)};
        if (packet.ReadInt() != 2) continue;
        const std::string text = packet.ReadString();
        // The prefix includes the closing quote after n, so other texts of kind 2 whose type
        // merely begins with n are left out.
        if (text.starts_with(R"({"type":"n")")) received.push_back(text);
      }
      return received.size() == 150;
    }));
    EXPECT_GT(padSeen, bigPad.size());
    // Compares content and order together. With EXPECT_TRUE a mismatch does not print the texts,
    // three of which hold 70000 characters of padding.
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(owner->closes.empty());

    node.reset();
    workers.drain();
    Server::reset();
    ThreadManager::reset();
  }
}

// Relay rooms on room loops over TLS: a seated player's room frames reach his room's loop
// (straight from his channel once he is seated there) and the other player hears all of
// them, in order, over both transports.
TEST_F(TlsTransportTest, RoomsOnRoomLoopsRelayEveryMessageInOrderOverBothTransports) {
  for (const Transport transport : {Transport::tcp, Transport::webSocket}) {
    SCOPED_TRACE(nameOf(transport));
    // Set before the server starts, and taken away after the last round so that it does not stay
    // for later tests.
    MatchMaking::SetRoomController(std::make_shared<RelayRoomController>());
    startTlsServer(transport, 3);
    NodeSettings settings;
    settings.workers = &workers;
    settings.tls.enabled = true;
    settings.tls.caFile = certificates_->caFile();
    settings.tls.hostName = "localhost";
    // Each peer has an owner of its own, so the frames of the link and of the two players stay
    // apart.
    struct Peer {
      std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
      std::unique_ptr<ClientNode> node;
    };
    // Connects a new peer, answers its greeting with the given text as its id and returns once the
    // kind 3 answer is in. It uses EXPECT because the ASSERT macros return nothing and cannot
    // stand in a lambda that returns a value.
    auto registered = [&](const std::string& text) {
      auto peer = std::make_unique<Peer>();
      peer->node = std::make_unique<ClientNode>(transport, peer->owner, settings);
      peer->node->connect(ServerSockets::Port());
      EXPECT_TRUE(pumpUntil([&] { return peer->owner->first(1).has_value(); }));
      auto greeting = *peer->owner->first(1);
      (void)greeting.ReadString();
      Packet reply(1);
      reply.Write(greeting.ReadInt());
      reply.Write(text);
      peer->node->send(reply);
      EXPECT_TRUE(pumpUntil([&] { return peer->owner->first(3).has_value(); }));
      return peer;
    };
    // Gives the texts of one kind in the order of arrival. Kind 5 has the room id in front of the
    // text, which must be read first to reach it.
    auto texts = [](const Peer& peer, std::int32_t kind) {
      std::vector<std::string> all;
      for (const auto& frame : peer.owner->frames) {
        Packet packet{std::span<const std::uint8_t>(frame)};
        if (packet.ReadInt() != kind) continue;
        if (kind == 5) (void)packet.ReadString();  // the room id
        all.push_back(packet.ReadString());
      }
      return all;
    };
    // Registers as a server link: the id is the GS- name, an underscore and the link secret. The
    // room record below uses the name without the secret.
    auto link = registered(std::string("GS-link_") + kLinkSecret);
    // The link announces both players for the same room before either of them connects, so each
    // already has a place when registering.
    for (const char* player : {"ann", "bea"}) {
      FindRoom request;
      request.ConnectionId = player;
      request.maxPlayers = 6;
      request.minPlayers = 1;
      request.timeToDestroy = 600;
      RoomInfoRecord room;
      room.roomId = "801R1";
      room.ServerID = std::string("GS-link");
      RoomData data;
      // Both fields hold JSON as text, so the record is JSON with two JSON strings inside it.
      data.roomInfo = tp::json::toJson(room);
      data.playerData = tp::json::toJson(request);
      Packet join(4);
      join.Write(tp::json::toJson(data));
      link->node->send(join);
    }
    // Waits until the link has heard of two joins. The players register only after this.
    ASSERT_TRUE(pumpUntil([&] {
      const auto layer = texts(*link, 4);
      return std::count_if(layer.begin(), layer.end(),
                           [](const std::string& t) { return t.find("player_joined") != std::string::npos; }) == 2;
    }));
    auto ann = registered("ann");
    auto bea = registered("bea");
    // Sends all 100 without waiting in between, so the order heard at the other end is kept by the
    // transport and the relay, not by the pace of the test.
    for (int n = 0; n < 100; ++n) {
      Packet message(5);
      message.Write(std::string("801R1"));
      message.Write(R"({"type":"chat","n":)" + std::to_string(n) + "}");
      ann->node->send(message);
    }
    ASSERT_TRUE(pumpUntil([&] { return texts(*bea, 5).size() >= 100; })) << texts(*bea, 5).size() << " heard";
    const auto heard = texts(*bea, 5);
    // The numbers run in sending order, so a lost, doubled or swapped message shows up as a wrong
    // text. The relay adds the sender's id at the end: message 0 is heard with n 0 followed by
    // ConnectionId ann.
    for (int n = 0; n < 100; ++n) {
      EXPECT_EQ(heard[static_cast<std::size_t>(n)],
                R"({"type":"chat","n":)" + std::to_string(n) + R"(,"ConnectionId":"ann"})");
    }
    // All three nodes use the same workers, so they all go before the drain.
    link.reset();
    ann.reset();
    bea.reset();
    workers.drain();
    Server::reset();
    ThreadManager::reset();
  }
  MatchMaking::SetRoomController(nullptr);
}

// A WebSocket connection becomes a pending connection (with its registration deadline) only
// once upgraded; before, the handshakes have a deadline of their own. The socket layer runs
// it on its steady clock: the test sets it short.
TEST_F(TlsTransportTest, AWebSocketPeerThatNeverStartsItsTlsHandshakeIsClosed) {
  SharedVariables::setManagerSwitches(true, false);
  ServerOptions options;
  // Short, so that the close comes well within the time the test waits.
  options.registerTimeoutSeconds = 0.2;
  options.tls.enabled = true;
  options.tls.certificateFile = certificates_->serverCertificateFile();
  options.tls.privateKeyFile = certificates_->serverKeyFile();
  startServerWith(4, options);
  // A plain TCP client that connects and sends nothing, so the server waits for a TLS handshake
  // that does not begin.
  FrameTestClient silent(FrameTestClient::Kind::Tcp, ServerSockets::Port());
  EXPECT_TRUE(pumpUntil([&] {
    silent.poll();
    return silent.closedByPeer();
  }));
}

TEST_F(TlsTransportTest, UnusableTlsFilesAreNamedAndNothingIsOpened) {
  startTlsServer(Transport::tcp);
  // The server is in order here; only the client's CA file is missing. The client must report the
  // path and not open.
  connect(Transport::tcp, "/nonexistent/ca.pem", "localhost");
  ASSERT_TRUE(pumpUntil([&] { return !owner->failures.empty(); }));
  EXPECT_NE(owner->failures.front().find("cannot use the TLS CA file '/nonexistent/ca.pem'"), std::string::npos)
      << owner->failures.front();
  EXPECT_FALSE(owner->opened);
  // Ends the first server, so that the second start and the port check at the end are not affected
  // by it.
  Server::reset();

  // The server's key must belong to its certificate: a mismatch stops the start.
  ServerOptions options;
  options.loop = &loop;
  options.tls.enabled = true;
  options.tls.certificateFile = certificates_->serverCertificateFile();
  // This PEM file holds the CA's certificate and no private key, as the CA's key is written to a
  // file of its own.
  options.tls.privateKeyFile = certificates_->caFile();
  try {
    Server::Start(4, 0, "P", options);
    // Reached only if the start did not throw. An exception of a type not derived from
    // runtime_error passes the handler below and fails the test too.
    FAIL() << "a server started with a CA certificate for its key";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot use the TLS private key file"), std::string::npos) << e.what();
  }
  // Port 0 shows that the failed start left no listening socket behind.
  EXPECT_EQ(ServerSockets::Port(), 0);
}

}  // namespace
}  // namespace Corvane::test
