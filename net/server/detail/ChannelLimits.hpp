#pragma once
// The limits every server channel applies, how it wakes the main loop after queueing
// frames for it, and the TLS context its stream runs over when TLS is on (with the heap
// trim that follows bursts of its handshakes). Fixed while the
// server runs.

#include <cstddef>
#include <functional>
#include <memory>

namespace boost::asio::ssl {
class context;
}

namespace Corvane::detail {

class HandshakeHeapTrim;

struct ChannelLimits {
  std::size_t maxFrameLength = 1024 * 1024;       // longer length fields end the channel
  std::size_t maxFrameBeforeRegistration = 4096;  // the same until the client registered
  std::size_t maxSendQueueBytes = 1024 * 1024;    // a peer that stops reading is dropped past this
  std::size_t readBufferSize = 8192;              // bytes read at a time
  // A WebSocket connection that has not finished its handshakes (TLS, then the upgrade) this
  // long after its accept is closed; until then it is no pending connection yet.
  double handshakeTimeoutSeconds = 10.0;
  std::function<void()> wake;  // called from a worker after frames were queued
  // A send batch's writes run on the channel's strand (socket workers), not on the thread
  // that closed the batch; off when the main thread runs the socket work itself, and with
  // room loops (each loop writes its own batch's frames).
  bool writeOnWorkers = false;
  std::shared_ptr<boost::asio::ssl::context> tls;  // null: plain TCP
  // Hears every TLS handshake that ended, of a stream or a WebSocket session; may be null.
  std::shared_ptr<HandshakeHeapTrim> heapTrim;
};

}  // namespace Corvane::detail
