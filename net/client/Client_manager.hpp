#pragma once
// One transport connection, over one protocol, to one server address: opens the socket,
// runs the welcome handshake, routes received frames, answers pings, watches for silence
// and reconnects on its own until DisconnectFromServer.
// Thread safety: main thread only; its nodes report through ThreadManager.

#include "net/client/NodeOwner.hpp"
#include "net/client/detail/DropStreak.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/Packet.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace tp::engine {
class Routine;
}

namespace Corvane {

// Where one connection stands in the handshake of PROTOCOL.md.
enum class ConnectionState {
  idle,        // no socket; the watch loop reconnects while the internet is up
  connecting,  // socket opening, or open and waiting for welcome
  connected,   // welcome received (slot known), waiting for assign_ID
  registered,  // assign_ID received: the connection id is known, connected was raised
  ended,       // DisconnectFromServer: never reconnects
};

class ConnectionData;
class TCP;
class UDP;
class WebTcpClientNode;

class Client_manager final : public NodeOwner, public std::enable_shared_from_this<Client_manager> {
 public:
  Client_manager(ConnectionData& connectionData, const std::string& ip, int port, ConnectionProtocols protocol,
                 const std::string& uniqueClientId);
  ~Client_manager() override;
  Client_manager(const Client_manager&) = delete;
  Client_manager& operator=(const Client_manager&) = delete;

  void Connect();
  void ConnectToServer();
  void SendDataToServer(Packet& packet);
  void WelcomeRecieved(Packet& packet);
  void SetServerID(Packet& packet);
  void PingRecieved();
  [[nodiscard]] ConnectionProtocols GetUsedProtocol() const { return UseProtocol; }
  void Disconnect();
  void DisconnectFromServer();

  [[nodiscard]] std::int32_t myId() const { return myId_; }
  [[nodiscard]] int ConnectCount() const { return ConnectCount_; }
  [[nodiscard]] const std::string& IP() const { return IP_; }
  [[nodiscard]] const std::string& IP_Address() const { return IP_Address_; }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] const std::string& UniqueClientID() const { return UniqueClientID_; }
  [[nodiscard]] double LastMessageRecievedTime() const { return LastMessageRecievedTime_; }
  // Bytes the live node has read so far (diagnostics and tests).
  [[nodiscard]] std::uint64_t bytesReceived() const { return nodeBytes(); }
  [[nodiscard]] ConnectionState state() const { return state_; }
  // Welcome received: frames may be sent (registered or still waiting for assign_ID).
  [[nodiscard]] bool isConnected() const {
    return state_ == ConnectionState::connected || state_ == ConnectionState::registered;
  }
  [[nodiscard]] bool isRegistered() const { return state_ == ConnectionState::registered; }
  [[nodiscard]] bool isConnecting() const { return state_ == ConnectionState::connecting; }
  [[nodiscard]] bool allowReconnect() const { return state_ != ConnectionState::ended; }

  // NodeOwner (main thread, from ThreadManager).
  void onFrame(std::uint64_t tag, std::vector<std::uint8_t>& body) override;
  void onNodeOpened(std::uint64_t tag) override;
  void onNodeStartFailed(std::uint64_t tag, const std::string& error) override;
  void onNodeConnectFailed(std::uint64_t tag, const std::string& error) override;
  void onNodeClosed(std::uint64_t tag, const std::string& reason) override;
  void onNodeSendFailed(std::uint64_t tag, const std::string& error) override;
  void onNodeSendsResumed(std::uint64_t tag, std::uint64_t failed) override;

 private:
  static tp::engine::Routine watchLoop(std::weak_ptr<Client_manager> weak);
  void livenessCheck();
  [[nodiscard]] std::uint64_t nodeBytes() const;
  [[nodiscard]] bool reconnectIfIdle();
  void closeNodes();
  // Leaves the connected states for `next` (idle or ended), raising disconnected when the
  // connection was up.
  void leave(ConnectionState next);
  void stamp();
  // A frame could not be sent because the connection is down: the first of an outage is
  // logged, the others are counted.
  void dropWhileDown();
  // The outage ends (`how`: "is back" or "ended"): one line with the count it dropped, if any.
  void endOutage(const std::string& how);
  [[nodiscard]] std::string announcedUserId() const;
  // The text of welcomeReceived: "<id>_<link secret>" on a master server's link,
  // "<user id>_<seat ticket>" for a player holding a ticket, the bare id otherwise.
  [[nodiscard]] std::string registrationText() const;
  [[nodiscard]] std::string protocolNameText() const;

  ConnectionData& connectionData;
  ConnectionProtocols UseProtocol;
  std::int32_t myId_ = 0;
  std::unique_ptr<TCP> tcp;
  std::unique_ptr<UDP> udp;
  std::unique_ptr<WebTcpClientNode> webTCP;
  std::uint64_t nodeTag_ = 0;    // tag of the live node; reports of older nodes are ignored
  std::uint64_t bytesSeen_ = 0;  // bytes of the live node already counted as life
  int ConnectCount_ = 0;
  std::string IP_ = "127.0.0.1";
  std::string IP_Address_ = "127.0.0.1:00";
  int port_ = 0;
  std::string UniqueClientID_;
  double LastMessageRecievedTime_ = 0;
  ConnectionState state_ = ConnectionState::idle;
  bool watchLoopStarted_ = false;
  detail::DropStreak droppedWhileDown_;  // frames SendDataToServer dropped in this outage
};

}  // namespace Corvane
