#pragma once
// What the socket session behind every node (TCP, UDP, WebSocket) has: its strand, its
// report to the owner, the bytes read so far and whether it has closed, and the hand-overs
// of the node's main-thread methods to that strand. `Session` derives from it and has
// start(host, port, extra...), send(bytes) and close(), each run on the strand.
// For the transport .cpp files only: it includes Asio.
// Thread safety: the post* methods and bytesReceived from any thread; the fields on the
// strand only (bytes: any thread).

#include "net/client/NodeSettings.hpp"
#include "net/client/detail/DropStreak.hpp"
#include "net/client/detail/NodeReport.hpp"
#include "net/client/detail/SocketWorkers.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Corvane::detail {

using NodeStrand = boost::asio::strand<boost::asio::io_context::executor_type>;

template <class Session>
struct NodeSession : std::enable_shared_from_this<Session> {
  NodeSession(NodeReport report, const NodeSettings& settings)
      : strand(boost::asio::make_strand(settings.workers->context())), report(std::move(report)) {}

  template <class... Extra>
  void postStart(std::string host, int port, Extra... extra) {
    boost::asio::post(
        strand, [self = this->shared_from_this(), host = std::move(host), port,
                 ... extra = std::move(extra)]() mutable { self->start(std::move(host), port, std::move(extra)...); });
  }
  void postSend(std::vector<std::uint8_t> bytes) {
    boost::asio::post(strand, [self = this->shared_from_this(), bytes = std::move(bytes)]() mutable {
      self->send(std::move(bytes));
    });
  }
  void postClose() {
    boost::asio::post(strand, [self = this->shared_from_this()] { self->close(); });
  }
  [[nodiscard]] std::uint64_t bytesReceived() const { return bytes; }

  // The end of one send (a datagram, or a stream's write). Of a run of failures only the first
  // is reported; the send that works after them reports how many there were.
  void sendEnded(const boost::system::error_code& ec) {
    if (ec) {
      if (failedSends.drop()) report.sendFailed(ec.message());
    } else if (const std::uint64_t failed = failedSends.end(); failed > 0) {
      report.sendsResumed(failed);
    }
  }

  NodeStrand strand;
  NodeReport report;
  bool closed = false;  // set once by close(); every completion after it does nothing
  std::atomic<std::uint64_t> bytes{0};
  DropStreak failedSends;
};

}  // namespace Corvane::detail
