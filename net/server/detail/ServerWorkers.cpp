#include "net/server/detail/ServerWorkers.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <thread>
#include <vector>

namespace Corvane::detail {

struct ServerWorkers::Impl {
  boost::asio::io_context context;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{context.get_executor()};
  std::vector<std::thread> threads;
};

ServerWorkers::ServerWorkers(int threads) : impl_(std::make_unique<Impl>()) {
  for (int i = 0; i < std::max(1, threads); ++i) impl_->threads.emplace_back([this] { impl_->context.run(); });
}

ServerWorkers::~ServerWorkers() {
  impl_->work.reset();
  impl_->context.stop();
  for (auto& t : impl_->threads) t.join();
}

boost::asio::io_context& ServerWorkers::context() { return impl_->context; }

}  // namespace Corvane::detail
