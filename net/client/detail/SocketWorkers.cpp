#include "net/client/detail/SocketWorkers.hpp"

#include "net/shared/ThreadManager.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace Corvane::detail {

namespace {

constexpr int kWorkers = 2;

struct Workers {
  Workers() {
    // The main-thread queue must outlive the workers that feed it: touch it first so that
    // it is destroyed after them at exit.
    (void)ThreadManager::WaitForWork(std::chrono::milliseconds(0));
    for (int i = 0; i < kWorkers; ++i) threads.emplace_back([this] { context.run(); });
  }
  ~Workers() {
    work.reset();
    context.stop();
    for (auto& t : threads) t.join();
  }
  boost::asio::io_context context;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{context.get_executor()};
  std::vector<std::thread> threads;
};

Workers& workers() {
  static Workers w;
  return w;
}

}  // namespace

boost::asio::io_context& SocketWorkers::context() { return workers().context; }

void SocketWorkers::drainForTests() {
  // Two rounds through every worker: completions queued before the call have run.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::future<void>> done;
    for (int i = 0; i < kWorkers; ++i) {
      auto promise = std::make_shared<std::promise<void>>();
      done.push_back(promise->get_future());
      boost::asio::post(context(), [promise] { promise->set_value(); });
    }
    for (auto& f : done) f.wait();
  }
}

}  // namespace Corvane::detail
