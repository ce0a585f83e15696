#pragma once
// The datagram node of a Client_manager: a socket bound to the server's end point (the
// host must be a literal IP address). It sends the hello first, then one frame per
// datagram; every received datagram (read whole, up to the largest UDP carries) holds one
// frame, queued for the main thread.
// Thread safety: the methods are for the main thread; the socket work runs on the workers
// and reports through NodeOwner.

#include "net/client/NodeOwner.hpp"
#include "net/client/NodeSettings.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {

class UDP {
 public:
  UDP(std::weak_ptr<NodeOwner> instance, std::uint64_t tag, const NodeSettings& settings);
  ~UDP();
  UDP(const UDP&) = delete;
  UDP& operator=(const UDP&) = delete;

  // Opens the socket towards host:port, starts receiving and sends `hello` (a finished
  // hello datagram); reports opened or startFailed.
  void Connect(const std::string& host, int port, std::vector<std::uint8_t> hello);
  // Sends one finished client datagram.
  void SendData(std::vector<std::uint8_t> datagram);
  void Disconnect();
  [[nodiscard]] std::uint64_t bytesReceived() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace Corvane
