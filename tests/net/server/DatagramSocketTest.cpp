// The datagram socket's sends on real loopback sockets, its strand run by hand: each thread
// that batches holds its own datagrams and they leave in sendmmsg calls of up to 64 when its
// batch closes; a datagram goes where its peer's slot has its address as it leaves (moved
// on by a hello while it waited, or nowhere once the slot's UDP went).

#include "net/server/detail/DatagramPeer.hpp"
#include "net/server/detail/DatagramSocket.hpp"
#include "net/server/detail/SendBatch.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Corvane::detail {
namespace {

// A bound loopback UDP socket that reads what arrived without waiting.
class Receiver {
 public:
  Receiver() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error(std::string("no loopback UDP socket: ") + std::strerror(errno));
    port_ = ntohs(address.sin_port);
    const int bytes = 1 << 20;  // a whole test's datagrams, which one strand handler may send at once
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  ~Receiver() { ::close(fd_); }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  [[nodiscard]] std::shared_ptr<DatagramPeer> peer() const {
    return DatagramPeer::parse("127.0.0.1:" + std::to_string(port_));
  }
  // Every datagram that arrived so far (loopback delivers as the send returns).
  std::vector<std::vector<std::uint8_t>> drain() {
    std::vector<std::vector<std::uint8_t>> got;
    std::vector<std::uint8_t> buffer(2048);
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n < 0) return got;
      got.emplace_back(buffer.begin(), buffer.begin() + n);
    }
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

SharedFrame frameOf(int sender, int n) {
  return std::make_shared<const std::vector<std::uint8_t>>(
      std::vector<std::uint8_t>{static_cast<std::uint8_t>(sender), static_cast<std::uint8_t>(n)});
}

class DatagramSocketTest : public ::testing::Test {
 protected:
  // Runs what waits on the socket's strand, one handler at a time, reading `receiver` in
  // between so that its buffer never overflows.
  void runStrand(Receiver& receiver, std::vector<std::vector<std::uint8_t>>& got) {
    while (context.poll_one() > 0) {
      for (auto& datagram : receiver.drain()) got.push_back(std::move(datagram));
    }
  }

  boost::asio::io_context context;
  DatagramSocket socket{context, "127.0.0.1", 0, [](const std::string&, std::span<const std::uint8_t>) {},
                        [this](const std::string& destination, const std::string& error) {
                          sendErrors.push_back(destination + ": " + error);
                        }};
  std::vector<std::string> sendErrors;
};

// Three threads batch datagrams to one receiver at the same time, all inside their open
// batches at once: each batch leaves on its own, in sendmmsg calls of up to 64, and every
// thread's datagrams arrive, each thread's in the order sent.
TEST_F(DatagramSocketTest, EachThreadsBatchLeavesOnItsOwnInCallsOfUpTo64) {
  constexpr int kThreads = 3;
  constexpr int kPerThread = 100;  // 64 + 36: two calls a batch
  Receiver receiver;
  const std::shared_ptr<const DatagramPeer> to = receiver.peer();
  std::latch allHolding(kThreads);
  std::vector<std::thread> threads;
  for (int sender = 0; sender < kThreads; ++sender) {
    threads.emplace_back([&, sender] {
      SendBatch::Scope batch;
      for (int n = 0; n < kPerThread; ++n) socket.sendTo(to, frameOf(sender, n));
      allHolding.arrive_and_wait();  // no batch closes before every thread holds its datagrams
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<std::vector<std::uint8_t>> got;
  runStrand(receiver, got);

  EXPECT_EQ(socket.batchedSends().systemCalls, 2u * kThreads);
  EXPECT_EQ(socket.batchedSends().datagrams, static_cast<std::uint64_t>(kThreads * kPerThread));
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kThreads * kPerThread));
  std::vector<int> next(kThreads, 0);
  for (const auto& datagram : got) {
    ASSERT_EQ(datagram.size(), 2u);
    EXPECT_EQ(datagram[1], next[datagram[0]]++) << "thread " << int(datagram[0]) << " out of order";
  }
  EXPECT_TRUE(sendErrors.empty());
}

// A datagram waits (in a batch, or on the strand outside one) while the slot's address
// moves: it leaves for the address that took the old one's place, through any number of
// moves, and for none once the slot has no address.
TEST_F(DatagramSocketTest, AWaitingDatagramGoesWhereItsPeerMovedAndNowhereOnceItHasNone) {
  Receiver first;
  Receiver second;
  Receiver third;
  auto firstPeer = first.peer();
  auto secondPeer = second.peer();
  auto thirdPeer = third.peer();
  {
    SendBatch::Scope batch;
    socket.sendTo(firstPeer, frameOf(1, 0));
    firstPeer->moveTo(secondPeer);  // while it waits in the batch
  }
  socket.sendTo(firstPeer, frameOf(1, 1));  // on the strand
  secondPeer->moveTo(thirdPeer);
  std::vector<std::vector<std::uint8_t>> got;
  runStrand(third, got);
  EXPECT_TRUE(first.drain().empty()) << "a datagram left for an address the slot no longer has";
  EXPECT_TRUE(second.drain().empty()) << "a datagram left for an address the slot no longer has";
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][1], 0);
  EXPECT_EQ(got[1][1], 1);

  {
    SendBatch::Scope batch;
    socket.sendTo(firstPeer, frameOf(1, 2));
    socket.sendTo(thirdPeer, frameOf(1, 3));
    thirdPeer->moveTo(nullptr);  // the slot's UDP went
  }
  socket.sendTo(secondPeer, frameOf(1, 4));
  runStrand(third, got);
  EXPECT_EQ(got.size(), 2u) << "a datagram left after the slot's UDP went";
  EXPECT_TRUE(first.drain().empty());
  EXPECT_TRUE(second.drain().empty());
  EXPECT_TRUE(sendErrors.empty());
}

TEST(DatagramPeerTest, ReadsTheAddressesTheSocketHandsOutAndNothingElse) {
  struct Case {
    const char* text;
    bool valid;
  };
  for (const Case& c :
       {Case{"127.0.0.1:5000", true}, Case{"::1:6000", true}, Case{"127.0.0.1", false}, Case{"127.0.0.1:", false},
        Case{"127.0.0.1:70000", false}, Case{"127.0.0.1:80x", false}, Case{"localhost:80", false}, Case{"", false}}) {
    SCOPED_TRACE(c.text);
    const auto peer = DatagramPeer::parse(c.text);
    ASSERT_EQ(peer != nullptr, c.valid);
    if (!peer) continue;
    EXPECT_EQ(peer->text(), c.text);
    EXPECT_EQ(peer->current(), peer.get());
  }
  const auto v4 = DatagramPeer::parse("127.0.0.1:5000");
  ASSERT_EQ(v4->addressLength(), sizeof(sockaddr_in));
  const auto* address = reinterpret_cast<const sockaddr_in*>(v4->address());
  EXPECT_EQ(address->sin_family, AF_INET);
  EXPECT_EQ(ntohs(address->sin_port), 5000);
  EXPECT_EQ(ntohl(address->sin_addr.s_addr), INADDR_LOOPBACK);
}

}  // namespace
}  // namespace Corvane::detail
