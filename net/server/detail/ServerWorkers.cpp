#include "net/server/detail/ServerWorkers.hpp"

#include "net/server/detail/ReadinessSet.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

namespace Corvane::detail {

struct ServerWorkers::Impl {
  boost::asio::io_context context;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{context.get_executor()};
  std::vector<std::thread> threads;
  int directPasses = 0;  // passes run straight since the io_context last ran (main thread)
};

ServerWorkers::ServerWorkers(int threads) : impl_(std::make_unique<Impl>()) {
  // One readiness set per worker, so that the stream connections' passes spread over them.
  ReadinessSet::provide(impl_->context, static_cast<std::size_t>(std::max(threads, 1)));
  for (int i = 0; i < threads; ++i) {
    impl_->threads.emplace_back([this, i] {
      const std::string name = "socket-worker-" + std::to_string(i + 1);  // in top, perf and debuggers
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      impl_->context.run();
    });
  }
}

ServerWorkers::~ServerWorkers() {
  impl_->work.reset();
  impl_->context.stop();
  for (auto& t : impl_->threads) t.join();
}

boost::asio::io_context& ServerWorkers::context() { return impl_->context; }

bool ServerWorkers::onMainThread() const { return impl_->threads.empty(); }

std::size_t ServerWorkers::runReady(std::chrono::steady_clock::time_point until) {
  if (!onMainThread()) return 0;
  // While the stream connections keep coming, their readiness sets are asked straight (one
  // epoll_wait each) instead of through the io_context, whose wait on a set costs its own
  // epoll_wait, an epoll_ctl to re-arm and a strand hop. The io_context's other work
  // (accepts, datagrams, TLS and WebSocket sessions, posted actions) runs at least every
  // kDirectPassesPerPoll passes, and whenever the sets are quiet.
  if (impl_->directPasses < kDirectPassesPerPoll) {
    if (const std::size_t served = passReadyNow(); served > 0) {
      ++impl_->directPasses;
      return served;
    }
  }
  impl_->directPasses = 0;
  std::size_t ran = impl_->context.run_one_until(until);
  if (ran > 0) ran += impl_->context.poll();
  return ran;
}

std::size_t ServerWorkers::passReadyNow() { return onMainThread() ? ReadinessSet::passAllNow(impl_->context) : 0; }

}  // namespace Corvane::detail
