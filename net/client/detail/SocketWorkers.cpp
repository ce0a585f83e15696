/*
 * Runs one io_context on a fixed set of threads that live from construction to destruction; drain
 * posts markers into the same context and blocks until they have run.
 */
#include "net/client/detail/SocketWorkers.hpp"

#include "net/client/NetworkChecker.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

namespace Corvane::detail {

struct SocketWorkers::Impl {
  boost::asio::io_context context;
  // Keeps run() from returning while nothing is queued, as when the threads start.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{context.get_executor()};
  std::vector<std::thread> threads;
};

SocketWorkers::SocketWorkers(int threads) : impl_(std::make_unique<Impl>()) {
  // A count of 0 or below still starts one thread.
  for (int i = 0; i < std::max(1, threads); ++i) impl_->threads.emplace_back([this] { impl_->context.run(); });
}

SocketWorkers::~SocketWorkers() {
  impl_->work.reset();
  // Dropping the guard alone would leave join waiting for pending operations, such as a read on a
  // quiet socket.
  impl_->context.stop();
  for (auto& t : impl_->threads) t.join();
}

boost::asio::io_context& SocketWorkers::context() { return impl_->context; }

// Not to be called from a worker: with one thread, the wait would block the very thread that must
// run the marker.
void SocketWorkers::drain() {
  // Two rounds through every worker: completions queued before the call have run.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::future<void>> done;
    for (std::size_t i = 0; i < impl_->threads.size(); ++i) {
      auto promise = std::make_shared<std::promise<void>>();
      done.push_back(promise->get_future());
      boost::asio::post(impl_->context, [promise] { promise->set_value(); });
    }
    for (auto& f : done) f.wait();
  }
}

void SocketWorkers::drainForTests() {
  if (SocketWorkers* running = NetworkChecker::runningSocketWorkers()) running->drain();
}

}  // namespace Corvane::detail
