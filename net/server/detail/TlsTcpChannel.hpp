#pragma once
// The stream channel of a TLS listener: the TLS handshake runs when the channel starts,
// then frames flow as over plain TCP. The TLS session runs on the socket's strand, straight
// on OpenSSL over the non-blocking socket: a quiet channel waits for readiness with no
// buffer of its own. Frames wait in a bounded queue and leave packed into TLS records; a
// send batch's frames reach the strand in one hand-over and go out together. A handshake
// that fails or stalls ends the channel (the pending-registration timeout covers a stall).
// For the transport .cpp files only: it includes Asio.

#include "net/server/detail/ChannelLimits.hpp"
#include "net/server/detail/FrameChannel.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace Corvane::detail {

// `limits->tls` must be set.
[[nodiscard]] std::shared_ptr<FrameChannel> makeTlsTcpChannel(boost::asio::ip::tcp::socket socket,
                                                              std::shared_ptr<const ChannelLimits> limits);

}  // namespace Corvane::detail
