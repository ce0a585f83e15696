// Every TLS channel of the server, stream or WebSocket session, tells the heap trim about its
// handshake once, however it ends: one that completes and one whose peer goes away in the
// middle both count, and the session's close after a completed one does not count again.

#include "tests/net/tls/TestCertificates.hpp"
#include "tests/support/PollUntil.hpp"

#include "net/server/detail/ChannelLimits.hpp"
#include "net/server/detail/HandshakeHeapTrim.hpp"
#include "net/server/detail/TlsTcpChannel.hpp"
#include "net/server/detail/WebSocketAcceptor.hpp"
#include "net/shared/detail/TlsContext.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace Corvane::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using namespace std::chrono_literals;

class TlsChannelHeapTrim : public ::testing::Test {
 protected:
  TlsChannelHeapTrim() {
    TlsSettings serverSettings;
    serverSettings.enabled = true;
    serverSettings.certificateFile = certificates.serverCertificateFile();
    serverSettings.privateKeyFile = certificates.serverKeyFile();
    limits->tls = detail::makeServerTlsContext(serverSettings);
    // Two ended handshakes make a trim, at once.
    limits->heapTrim = std::make_shared<detail::HandshakeHeapTrim>(
        detail::HeapTrimPolicy{.handshakesPerTrim = 2, .settle = 0ms, .minInterval = 0ms}, [] {});
    TlsSettings clientSettings;
    clientSettings.enabled = true;
    clientSettings.caFile = certificates.caFile();
    clientContext = detail::makeClientTlsContext(clientSettings);
  }

  bool runUntil(const std::function<bool()>& done) {
    return tp::test::pollUntil(done, [&] { io.run_for(5ms); });
  }

  // Connects, sends the first bytes of a TLS record (a ClientHello that says it is longer)
  // and goes away in the middle of the handshake.
  void abandonHandshake(const tcp::endpoint& server) {
    tcp::socket abandoning(io);
    abandoning.connect(server);
    const std::array<std::uint8_t, 9> partialHello{0x16, 0x03, 0x01, 0x00, 0x80, 0x01, 0x00, 0x00, 0x7c};
    asio::write(abandoning, asio::buffer(partialHello));
  }

  const TestCertificates certificates;
  std::shared_ptr<detail::ChannelLimits> limits = std::make_shared<detail::ChannelLimits>();
  std::shared_ptr<asio::ssl::context> clientContext;
  asio::io_context io;
};

TEST_F(TlsChannelHeapTrim, CompletedAndAbandonedStreamHandshakesBothCount) {
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  std::vector<std::shared_ptr<detail::FrameChannel>> channels;
  const auto acceptOne = [&] {
    acceptor.async_accept([&](const boost::system::error_code& ec, tcp::socket socket) {
      ASSERT_FALSE(ec) << ec.message();
      channels.push_back(detail::makeTlsTcpChannel(std::move(socket), limits));
      channels.back()->start({}, channels.size());
    });
  };

  // A client that completes its handshake.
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

TEST_F(TlsChannelHeapTrim, CompletedAndAbandonedWebSocketHandshakesEachCountOnce) {
  std::shared_ptr<detail::FrameChannel> opened;
  detail::WebSocketAcceptor acceptor(
      io, "127.0.0.1", 0, limits,
      [&](const std::string&, std::shared_ptr<detail::FrameChannel> session) {
        opened = std::move(session);
        opened->start({}, 1);
      },
      [](const std::string& error) { ADD_FAILURE() << error; });
  const tcp::endpoint server(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(acceptor.port()));

  // A client that completes the TLS handshake and the upgrade, then leaves.
  {
    beast::websocket::stream<beast::ssl_stream<tcp::socket>> client(io, *clientContext);
    beast::get_lowest_layer(client).connect(server);
    bool upgraded = false;
    client.next_layer().async_handshake(asio::ssl::stream_base::client, [&](const boost::system::error_code& ec) {
      ASSERT_FALSE(ec) << ec.message();
      client.async_handshake("localhost", "/WebSocketNode", [&](const boost::system::error_code& e) {
        ASSERT_FALSE(e) << e.message();
        upgraded = true;
      });
    });
    ASSERT_TRUE(runUntil([&] { return upgraded && opened != nullptr; }));
    EXPECT_EQ(limits->heapTrim->handshakesEnded(), 1U);
  }
  ASSERT_TRUE(runUntil([&] { return !opened->isOpen(); }));
  EXPECT_EQ(limits->heapTrim->handshakesEnded(), 1U) << "the session's end counted its handshake again";
  EXPECT_EQ(limits->heapTrim->trims(), 0U);

  abandonHandshake(server);
  ASSERT_TRUE(runUntil([&] { return limits->heapTrim->handshakesEnded() == 2; }));
  EXPECT_TRUE(runUntil([&] { return limits->heapTrim->trims() == 1; }));
  EXPECT_EQ(limits->heapTrim->handshakesEnded(), 2U);
}

}  // namespace
}  // namespace Corvane::test
