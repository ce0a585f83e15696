#pragma once
// One transport connection, over one protocol, to one server address: opens the socket,
// runs the welcome handshake, routes received frames, answers pings, watches for silence
// and reconnects on its own until DisconnectFromServer.
// Thread safety: main thread only; its nodes report through ThreadManager.

#include "net/client/NodeOwner.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/Packet.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace tp::engine {
class Routine;
}

namespace Corvane {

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
  [[nodiscard]] bool isConnected() const { return isConnected_; }
  [[nodiscard]] bool isConnecting() const { return isConnecting_; }
  [[nodiscard]] bool allowReconnect() const { return allowReconnect_; }

  // NodeOwner (main thread, from ThreadManager).
  void onFrame(std::uint64_t tag, std::vector<std::uint8_t>& body) override;
  void onNodeOpened(std::uint64_t tag) override;
  void onNodeStartFailed(std::uint64_t tag, const std::string& error) override;
  void onNodeConnectFailed(std::uint64_t tag, const std::string& error) override;
  void onNodeClosed(std::uint64_t tag, const std::string& reason) override;
  void onNodeSendFailed(std::uint64_t tag, const std::string& error) override;

 private:
  static tp::engine::Routine watchLoop(std::weak_ptr<Client_manager> weak);
  void livenessCheck();
  [[nodiscard]] std::uint64_t nodeBytes() const;
  [[nodiscard]] bool reconnectIfIdle();
  void closeNodes();
  void stamp();
  [[nodiscard]] std::string announcedUserId() const;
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
  bool isReconnectCheckSet = false;
  bool isConnected_ = false;
  bool isConnecting_ = true;
  bool allowReconnect_ = true;
};

}  // namespace Corvane
