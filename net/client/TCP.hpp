#pragma once
// The stream-socket node of a Client_manager: connects, reads up to the buffer size at a
// time, reassembles frames and queues them for the main thread; writes frames in order,
// one write in flight, at most maxSendQueueBytes queued (past it the node closes); reads wait
// while maxUntakenBytes of frames wait for the main thread. With
// settings.tls on, the frames travel inside TLS: the node counts as opened only once the
// handshake has verified the server's certificate chain and host name.
// Thread safety: the methods are for the main thread; the socket work runs on the workers
// and reports through NodeOwner.

#include "net/client/NodeOwner.hpp"
#include "net/client/NodeSettings.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {

class TCP {
 public:
  TCP(std::weak_ptr<NodeOwner> instance, std::uint64_t tag, const NodeSettings& settings);
  ~TCP();
  TCP(const TCP&) = delete;
  TCP& operator=(const TCP&) = delete;

  // Starts resolving and connecting; reports opened, startFailed or connectFailed.
  void Connect(const std::string& host, int port);
  // Queues one finished frame (length included); a full queue closes the node (reported).
  void SendData(std::vector<std::uint8_t> frame);
  // Closes the socket; no report follows that the owner must act on.
  void Disconnect();
  // Bytes read so far (any thread may have added to it).
  [[nodiscard]] std::uint64_t bytesReceived() const;
  // The owner took frame bodies of this many bytes: reads that wait for it may go on.
  void taken(std::size_t bytes);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace Corvane
