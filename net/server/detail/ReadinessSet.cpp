#include "net/server/detail/ReadinessSet.hpp"

#include <boost/asio/post.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Corvane::detail {

namespace asio = boost::asio;

namespace {

// The sets of one io_context, kept as a service of it so that they live exactly as long as
// the context and let go of their members when it shuts down.
class ReadinessSets final : public asio::execution_context::service {
 public:
  using key_type = ReadinessSets;
  inline static asio::execution_context::id id;

  ReadinessSets(asio::execution_context& owner, asio::io_context& context, std::size_t count)
      : asio::execution_context::service(owner) {
    for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i)
      sets_.push_back(std::make_unique<ReadinessSet>(context));
  }
  // What use_service makes when no one provided the sets: one.
  explicit ReadinessSets(asio::io_context& context) : ReadinessSets(context, context, 1) {}

  ReadinessSet& next() { return *sets_[turn_.fetch_add(1, std::memory_order_relaxed) % sets_.size()]; }
  std::size_t passAll() {
    std::size_t served = 0;
    for (auto& set : sets_) served += set->pass();
    return served;
  }

 private:
  void shutdown() override {
    for (auto& set : sets_) set->abandon();
  }

  std::vector<std::unique_ptr<ReadinessSet>> sets_;
  std::atomic<std::size_t> turn_{0};
};

std::string errorText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

ReadinessSet& ReadinessSet::forContext(asio::io_context& context) {
  return asio::use_service<ReadinessSets>(context).next();
}

void ReadinessSet::provide(asio::io_context& context, std::size_t count) {
  asio::make_service<ReadinessSets>(context, context, count);
}

std::size_t ReadinessSet::passAllNow(asio::io_context& context) {
  return asio::has_service<ReadinessSets>(context) ? asio::use_service<ReadinessSets>(context).passAll() : 0;
}

ReadinessSet::ReadinessSet(asio::io_context& context)
    : strand_(asio::make_strand(context)), epoll_(::epoll_create1(EPOLL_CLOEXEC)), watched_(strand_) {
  if (epoll_ < 0) throw std::runtime_error(errorText("cannot make a readiness set"));
  watched_.assign(epoll_);  // owns the descriptor from here on
}

ReadinessSet::~ReadinessSet() = default;

std::string ReadinessSet::add(int fd, std::shared_ptr<Member> member) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
  event.data.ptr = member.get();
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return errorText("cannot watch the socket");
  Member* key = member.get();
  members_.emplace(key, std::move(member));
  if (!watching_) {
    watching_ = true;
    watch();
  }
  return {};
}

void ReadinessSet::remove(int fd, Member& member) {
  const auto it = members_.find(&member);
  if (it == members_.end()) return;
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  // A pass may still hold the member by its bare pointer (it may be removing itself).
  if (inPass_) retired_.push_back(std::move(it->second));
  members_.erase(it);
}

void ReadinessSet::abandon() {
  boost::system::error_code ignored;
  watched_.close(ignored);
  epoll_ = -1;  // closed with watched_: a later pass finds nothing rather than another file
  again_.clear();
  retired_.clear();
  members_.clear();
}

void ReadinessSet::watch() {
  watched_.async_wait(asio::posix::descriptor_base::wait_read, [this](const boost::system::error_code& ec) {
    if (ec) return;  // closed: the io_context is going away
    pass();
    watch();
  });
}

std::size_t ReadinessSet::pass() {
  if (epoll_ < 0) return 0;
  inPass_ = true;
  std::vector<std::shared_ptr<Member>> again;
  again.swap(again_);
  int ready = ::epoll_wait(epoll_, events_.data(), static_cast<int>(events_.size()), 0);
  if (ready < 0) ready = 0;  // EINTR: the set stays readable and the next watch finds it
  for (int i = 0; i < ready; ++i) {
    auto* member = static_cast<Member*>(events_[static_cast<std::size_t>(i)].data.ptr);
    if (member->onReady(events_[static_cast<std::size_t>(i)].events)) {
      const auto it = members_.find(member);
      if (it != members_.end()) again_.push_back(it->second);
    }
  }
  // Those cut short by their budget in the last turn read on; one that closed since says no.
  for (const auto& member : again) {
    if (member->onReady(EPOLLIN)) again_.push_back(member);
  }
  inPass_ = false;
  retired_.clear();
  if (!again_.empty() && !againPosted_) {
    againPosted_ = true;
    asio::post(strand_, [this] {
      againPosted_ = false;
      pass();
    });
  }
  return static_cast<std::size_t>(ready) + again.size();
}

}  // namespace Corvane::detail
