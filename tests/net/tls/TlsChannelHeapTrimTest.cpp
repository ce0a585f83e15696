// A TLS stream channel tells the heap trim about its handshake however it ends: one that
// completes and one whose peer goes away in the middle both count.

#include "tests/net/tls/TestCertificates.hpp"
#include "tests/support/PollUntil.hpp"

#include "net/server/detail/ChannelLimits.hpp"
#include "net/server/detail/HandshakeHeapTrim.hpp"
#include "net/server/detail/TlsTcpChannel.hpp"
#include "net/shared/detail/TlsContext.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Corvane::test {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

TEST(TlsChannelHeapTrim, CompletedAndAbandonedHandshakesBothCount) {
  const TestCertificates certificates;
  auto limits = std::make_shared<detail::ChannelLimits>();
  TlsSettings serverSettings;
  serverSettings.enabled = true;
  serverSettings.certificateFile = certificates.serverCertificateFile();
  serverSettings.privateKeyFile = certificates.serverKeyFile();
  limits->tls = detail::makeServerTlsContext(serverSettings);
  limits->heapTrim = std::make_shared<detail::HandshakeHeapTrim>(
      detail::HeapTrimPolicy{.handshakesPerTrim = 2, .settle = 0ms, .minInterval = 0ms}, [] {});

  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  std::vector<std::shared_ptr<detail::FrameChannel>> channels;
  const auto acceptOne = [&] {
    acceptor.async_accept([&](const boost::system::error_code& ec, tcp::socket socket) {
      ASSERT_FALSE(ec) << ec.message();
      channels.push_back(detail::makeTlsTcpChannel(std::move(socket), limits));
      channels.back()->start({}, channels.size());
    });
  };
  const auto runUntil = [&](const std::function<bool()>& done) {
    return tp::test::pollUntil(done, [&] { io.run_for(5ms); });
  };

  // A client that completes its handshake.
  TlsSettings clientSettings;
  clientSettings.enabled = true;
  clientSettings.caFile = certificates.caFile();
  auto clientContext = detail::makeClientTlsContext(clientSettings);
  asio::ssl::stream<tcp::socket> secured(io, *clientContext);
  bool handshaken = false;
  acceptOne();
  secured.next_layer().connect(acceptor.local_endpoint());
  secured.async_handshake(asio::ssl::stream_base::client, [&](const boost::system::error_code& ec) {
    ASSERT_FALSE(ec) << ec.message();
    handshaken = true;
  });
  ASSERT_TRUE(runUntil([&] { return handshaken; }));
  EXPECT_EQ(limits->heapTrim->trims(), 0U);

  // A client that goes away before it said a word.
  acceptOne();
  {
    tcp::socket abandoning(io);
    abandoning.connect(acceptor.local_endpoint());
    ASSERT_TRUE(runUntil([&] { return channels.size() == 2; }));
  }
  EXPECT_TRUE(runUntil([&] { return limits->heapTrim->trims() == 1; }));
}

}  // namespace
}  // namespace Corvane::test
