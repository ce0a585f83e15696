#pragma once
// The stream channel of a TLS listener: the TLS handshake runs when the channel starts,
// then frames flow as over plain TCP. Every operation runs on the socket's strand; frames
// wait in a bounded queue with one gathered write in flight. A handshake that fails or
// stalls ends the channel (the pending-registration timeout covers a stall).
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
