#pragma once
// The readiness set that drives the plain stream channels: an edge-triggered epoll set
// whose own descriptor the io_context watches. Each connection is registered once, for in
// and out; a pass over the connections that became ready hands each its events, so it
// reads until a short read or EAGAIN and writes what waits, without a system call to
// re-arm anything per message. An io_context gets one set per socket worker (one when the
// main thread runs the socket work); a connection belongs to one set for its life and a
// set's passes run one at a time on its strand. For the transport .cpp files only: it
// includes Asio.
// Thread safety: forContext() and provide() from any thread; everything else on the set's
// strand (executor()).

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/strand.hpp>

#include <sys/epoll.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Corvane::detail {

class ReadinessSet {
 public:
  using Executor = boost::asio::strand<boost::asio::io_context::executor_type>;

  // A descriptor the set watches.
  class Member {
   public:
    virtual ~Member() = default;
    // Strand: the descriptor became ready (`events` is the epoll mask). Returns true when the
    // member stopped reading before the kernel ran dry (its turn's budget) and wants another
    // turn without a new edge.
    virtual bool onReady(std::uint32_t events) = 0;
  };

  // The io_context's sets, made on first use (one set) unless provide() came first.
  static ReadinessSet& forContext(boost::asio::io_context& context);
  // Gives the io_context `count` sets (at least one); the next forContext() calls take
  // them in turn. Call once, before the first forContext().
  static void provide(boost::asio::io_context& context, std::size_t count);
  // Runs a pass of each of the io_context's sets at once, on the calling thread, without
  // going through the io_context; returns how many ready connections the passes served.
  // Only where the calling thread is the one thread that runs the io_context (no socket
  // workers): the sets' strands then run on it too, so a pass never runs beside another.
  static std::size_t passAllNow(boost::asio::io_context& context);

  explicit ReadinessSet(boost::asio::io_context& context);
  ~ReadinessSet();
  ReadinessSet(const ReadinessSet&) = delete;
  ReadinessSet& operator=(const ReadinessSet&) = delete;

  [[nodiscard]] const Executor& executor() const { return strand_; }

  // Strand: watches `fd` for in and out, edge-triggered, and keeps `member` alive until
  // remove(). The kernel reports what is ready already at once. Returns the error, if any.
  [[nodiscard]] std::string add(int fd, std::shared_ptr<Member> member);
  // Strand: stops watching `fd` and lets go of its member (after the pass, when one runs).
  void remove(int fd, Member& member);
  // The io_context is going away: stop watching and let go of every member.
  void abandon();
  // Strand: hands each connection the kernel reports ready its events, and those cut short
  // by their budget another turn; returns how many it served.
  std::size_t pass();

 private:
  static constexpr std::size_t kEventsPerPass = 128;

  void watch();

  Executor strand_;
  int epoll_ = -1;
  boost::asio::posix::stream_descriptor watched_;  // the epoll set's own descriptor, as the io_context sees it
  bool watching_ = false;
  bool inPass_ = false;
  bool againPosted_ = false;
  std::unordered_map<Member*, std::shared_ptr<Member>> members_;
  std::vector<std::shared_ptr<Member>> again_;    // stopped at their budget: read on in the next turn
  std::vector<std::shared_ptr<Member>> retired_;  // removed during a pass, let go of when it ends
  std::array<epoll_event, kEventsPerPass> events_{};
};

}  // namespace Corvane::detail
