/*
 * Checks the client's static connection layer: which sockets it opens, which ids and addresses it
 * remembers, and what it logs or reports. Tests that need a peer start a ScriptedServer on
 * loopback, call initialize(), connect, and pump until the servers or the fixture's event list
 * show the result. Socket traffic is real, while the timed checks are driven by runner.advance and
 * by the reachability and addresses set on the fixture's network. Waiting for the connect event
 * before the next step matters, because the ids that later steps use arrive with the handshake.
 */
#include "tests/net/client/ClientFixture.hpp"
#include "tests/net/client/ScriptedServer.hpp"

#include "net/client/ConnectionData.hpp"
#include "net/client/Client_manager.hpp"
#include "net/shared/ClientPackets.hpp"

namespace Corvane::test {
namespace {

using S = ScriptedServer;
using P = ConnectionProtocols;

// Connections are looked up by "ip:port" text, so this spelling has to match the client's key
// exactly.
std::string address(const S& server) { return "127.0.0.1:" + std::to_string(server.port()); }

TEST_F(ClientFixture, ConnectMultipleAlwaysStartsWithTcpAndNeverConnectsAnAddressTwice) {
  // Without a handshake the servers accept but send no welcome, so only the connection records
  // made by the calls are under test.
  S::Options quiet;
  quiet.handshake = false;
  S first(quiet), second(quiet);
  initialize();
  // Only UDP is asked for, yet the count below is 2 because TCP is opened as well. The server has
  // no datagram socket here, so the UDP entry exists without a peer.
  NetworkChecker::ConnectMultiple("127.0.0.1", first.port(), {P::UDP}, false, "");
  ConnectionData* a = NetworkChecker::connection(address(first));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->connectionCount(), 2u);
  EXPECT_NE(a->connection(P::TCP), nullptr);
  EXPECT_NE(a->connection(P::UDP), nullptr);
  EXPECT_EQ(NetworkChecker::GameServerServerAddr(), address(first));

  // TCP is listed explicitly this time and the count is still 2, not 3. The true flag records this
  // address as the master and keeps "u7" as the given id.
  NetworkChecker::ConnectMultiple("127.0.0.1", second.port(), {P::TCP, P::UDP}, true, "u7");
  EXPECT_EQ(NetworkChecker::connection(address(second))->connectionCount(), 2u);
  EXPECT_EQ(NetworkChecker::MasterServerAddr(), address(second));
  EXPECT_EQ(NetworkChecker::GivenUniqueServerID(), "u7");

  // A repeated address keeps its existing record: the total stays 2, the pointer is the same, and
  // the true flag does not turn the game connection into a master one.
  NetworkChecker::ConnectMultiple("127.0.0.1", first.port(), {P::TCP}, true, "other");
  EXPECT_EQ(NetworkChecker::connectionCount(), 2u);
  EXPECT_EQ(NetworkChecker::connection(address(first)), a);
  EXPECT_FALSE(a->isMasterServerConnection);
  // The servers accept on their own threads, so their counts have to be waited for.
  ASSERT_TRUE(pumpUntil([&] { return first.connectionCount() == 1 && second.connectionCount() == 1; }));
}

TEST_F(ClientFixture, DisconnectingGameServersLeavesTheMasterAndDisconnectingAllForgetsTheIds) {
  S master(S::Options{}), game(S::Options{});
  initialize(master.port());
  Client::ConnectToServer("127.0.0.1", master.port(), {}, true, "u7");
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  // The master handed "u7" back because it was not "needID", and ServerID() now announces it to
  // the game server. That is why the master's event must come first.
  Client::ConnectToServer("127.0.0.1", game.port(), {}, false, NetworkChecker::ServerID());
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(NetworkChecker::GetServerID(address(game)), "u7");
  EXPECT_EQ(NetworkChecker::GetServerID("10.0.0.1:1"), "");

  NetworkChecker::DisconnectGameServerConnection();
  // The "game-" event is expected without pumping, so the disconnect has to be reported before the
  // call returns.
  EXPECT_EQ(events, (std::vector<std::string>{"master+", "game+", "game-"}));
  EXPECT_EQ(NetworkChecker::connection(address(game)), nullptr);
  EXPECT_TRUE(NetworkChecker::connection(address(master))->isConnected(P::TCP));
  EXPECT_TRUE(Client::isMasterConnected());

  Client::DisconnectFromServer();
  // "needID" is the text that makes a server assign an id of its own, so the next connect starts
  // as a new client.
  EXPECT_EQ(NetworkChecker::ServerID(), "needID");
  EXPECT_FALSE(Client::isMasterConnected());
  EXPECT_FALSE(Client::isGameServerConnected());
  EXPECT_EQ(Client::SocID(), 0);
  EXPECT_EQ(NetworkChecker::myId(), 0) << "the next master's welcome gives the process its id";
}

TEST_F(ClientFixture, AFrameSentToTheEmptyAddressGoesToTheConfiguredMaster) {
  S master(S::Options{});
  initialize(master.port());
  Client::ConnectToServer("127.0.0.1", master.port(), {}, true, "u7");
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  Packet packet(static_cast<std::int32_t>(ClientPackets::Jsonrecieve));
  packet.Write(R"({"type":"x"})");
  NetworkChecker::SendData(P::TCP, packet, "");
  Packet lost(static_cast<std::int32_t>(ClientPackets::Jsonrecieve));
  lost.Write(R"({"type":"y"})");
  NetworkChecker::SendData(P::TCP, lost, "127.0.0.1:1");  // unknown address: dropped quietly
  // Two frames are expected in all: index 0 is the client's answer to the welcome, index 1 is the
  // packet sent above. Recorded bodies lack the length prefix, so the kind, 2, comes first.
  ASSERT_TRUE(pumpUntil([&] { return master.frames(0).size() == 2; }));
  EXPECT_EQ(master.frames(0).at(1), S::join({S::number(2), S::text(R"({"type":"x"})")}));
}

TEST_F(ClientFixture, AFrameOfAnUnknownKindIsAbandonedAndTheConnectionGoesOn) {
  S master(S::Options{});
  initialize(master.port());
  Client::ConnectToServer("127.0.0.1", master.port(), {}, true, "u7");
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  std::vector<std::string> calls;
  Client::AddPermanentResponseListener("ok", [&](const std::string& json) { calls.push_back(json); });
  // The four bad frames go out before the good one. A stream keeps order, so the single listener
  // call proves that each of them was passed over without closing the connection.
  master.sendFrame(0, 99, {});
  // The payload is four bytes that read as a string length of 1000 with no text behind them.
  master.sendFrame(0, 2, S::number(1000));  // a string count past the frame
  master.sendFrame(0, 2, S::text("not json"));
  master.sendFrame(0, 2, S::text(R"({"ConnectionId":"no type"})"));
  master.sendFrame(0, 2, S::text(R"({"type":"ok"})"));
  ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
  EXPECT_EQ(countLog("Error :: no handler for packet kind 99"), 1);
  EXPECT_EQ(countLog("Error :: Could not read value of type 'string'!"), 1);
  EXPECT_TRUE(Client::isMasterConnected());
}

TEST_F(ClientFixture, AvailabilityIsLoggedOnlyWhenItChangesStartingWithTheFirstMissingInternet) {
  using tp::engine::NetworkReachability;
  network.setReachability(NetworkReachability::ViaCarrierDataNetwork);
  initialize();
  // Being online from the start counts as no change, so nothing is logged.
  runner.advance(3.0);
  EXPECT_TRUE(NetworkChecker::isInternetAvailable());
  EXPECT_EQ(countLog("Internet Available => "), 0);

  network.setReachability(NetworkReachability::NotReachable);
  runner.advance(3.0);
  EXPECT_FALSE(NetworkChecker::isInternetAvailable());
  EXPECT_EQ(countLog("Internet Available => False"), 1);
  network.setReachability(NetworkReachability::ViaLocalAreaNetwork);
  runner.advance(1.1);
  EXPECT_EQ(countLog("Internet Available => True"), 1);
  // The shorter prefix matches both lines; a total of 2 shows that the repeated checks while
  // offline added none.
  EXPECT_EQ(countLog("Internet Available => "), 2);
}

TEST_F(ClientFixture, LosingTheInternetDropsTheConnectionAndItComesBackOnlyWithTheInternet) {
  S master(S::Options{});
  initialize(master.port());
  Client::ConnectToServer("127.0.0.1", master.port(), {}, true, "u7");
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  network.setReachability(tp::engine::NetworkReachability::NotReachable);
  // Just past the five-second check that the log line below names.
  runner.advance(5.5);
  EXPECT_EQ(events.back(), "master-");
  EXPECT_GE(countLog("Socket Disconnected from check of 5 Sec = > " + address(master) + " Internet=>False"), 1);
  runner.advance(10.0);
  EXPECT_EQ(countLog("ReConnect Called"), 0);
  network.setReachability(tp::engine::NetworkReachability::ViaLocalAreaNetwork);
  runner.advance(3.0);
  // The three events are "master+", "master-" and "master+ again".
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events.back(), "master+ again");
}

TEST_F(ClientFixture, LocalAddressFollowsThePlatformRules) {
  using Kind = tp::engine::NetworkAddress::Kind;
  // The two sources share no address, so each result tells which one was used. Android and
  // WindowsEditor read this list and pass over its first entry, 10.0.0.2.
  NetworkChecker::setHostNameResolver([] { return std::vector<std::string>{"10.0.0.2", "192.168.1.5"}; });
  network.setAddresses({{"lo", Kind::Loopback, "127.0.0.1", false},
                        {"tun0", Kind::Other, "10.8.0.1", false},
                        {"wlan0", Kind::WiFi, "fe80::1", true},
                        {"wlan0", Kind::WiFi, "224.0.0.1", false},
                        {"wlan0", Kind::WiFi, "192.168.1.9", false},
                        {"eth0", Kind::Ethernet, "192.168.2.3", false}});
  const std::vector<std::pair<DevicePlatform, std::string>> cases = {{DevicePlatform::Android, "192.168.1.5"},
                                                                     {DevicePlatform::WindowsEditor, "192.168.1.5"},
                                                                     {DevicePlatform::IOS, "192.168.1.9"},
                                                                     {DevicePlatform::MacEditor, "192.168.1.9"},
                                                                     {DevicePlatform::Other, ""}};
  for (const auto& [platform, expected] : cases) {
    NetworkChecker::setPlatform(platform);
    EXPECT_EQ(NetworkChecker::getPlayerIP_V4(), expected);
  }
  NetworkChecker::setPlatform(DevicePlatform::IOS);
  network.setAddresses({{"lo", Kind::Loopback, "127.0.0.1", false}});
  EXPECT_EQ(NetworkChecker::getPlayerIP_V4(), "");
  NetworkChecker::setPlatform(DevicePlatform::Android);
  // A resolver that throws must give an empty address, not an exception in the caller.
  NetworkChecker::setHostNameResolver([]() -> std::vector<std::string> { throw std::runtime_error("no name"); });
  EXPECT_EQ(NetworkChecker::getPlayerIP_V4(), "");
}

TEST_F(ClientFixture, TheLocalAddressWatchRaisesNetworkChangeWhenTheAddressMoves) {
  std::vector<std::string> addresses{"192.168.1.5"};
  NetworkChecker::setPlatform(DevicePlatform::Android);
  // The lambda captures the vector by reference, so assigning to it later changes what the next
  // lookup returns. It is set before initialize(), since the address is expected right after that.
  NetworkChecker::setHostNameResolver([&] { return addresses; });
  initialize();
  EXPECT_EQ(NetworkChecker::PlayerIP_V4(), "192.168.1.5");
  int changes = 0;
  Client::onNetworkChange.add([&] { ++changes; });
  NetworkChecker::CheckNetworkSwitch();
  runner.advance(2.0);
  EXPECT_EQ(changes, 0);
  addresses = {"10.1.1.1"};
  runner.advance(2.0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(NetworkChecker::PlayerIP_V4(), "10.1.1.1");
}

}  // namespace
}  // namespace Corvane::test
