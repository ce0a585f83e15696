#pragma once
// How a node's socket-thread code reaches its owner: every report is queued on
// ThreadManager and delivered on the main thread, only while the owner lives. It counts the
// bytes of the frames it queued that the owner has not taken yet (the owner says so through
// its node), so that a stream node can stop reading while the main thread is behind.
// Thread safety: any thread.

#include "net/client/NodeOwner.hpp"
#include "net/shared/ThreadManager.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Corvane::detail {

struct NodeReport {
  std::weak_ptr<NodeOwner> owner;
  std::uint64_t tag = 0;
  // Bytes of frame bodies queued and not yet taken by the owner.
  std::shared_ptr<std::atomic<std::size_t>> untaken = std::make_shared<std::atomic<std::size_t>>(0);

  void frame(std::span<const std::uint8_t> body) const {
    untaken->fetch_add(body.size());
    ThreadManager::ExecuteFrameOnMainThread(owner, tag, std::vector<std::uint8_t>(body.begin(), body.end()));
  }
  void opened() const {
    post([](NodeOwner& o, std::uint64_t t, const std::string&) { o.onNodeOpened(t); }, {});
  }
  void startFailed(std::string error) const {
    post([](NodeOwner& o, std::uint64_t t, const std::string& e) { o.onNodeStartFailed(t, e); }, std::move(error));
  }
  void connectFailed(std::string error) const {
    post([](NodeOwner& o, std::uint64_t t, const std::string& e) { o.onNodeConnectFailed(t, e); }, std::move(error));
  }
  void closed(std::string reason) const {
    post([](NodeOwner& o, std::uint64_t t, const std::string& r) { o.onNodeClosed(t, r); }, std::move(reason));
  }
  void sendFailed(std::string error) const {
    post([](NodeOwner& o, std::uint64_t t, const std::string& e) { o.onNodeSendFailed(t, e); }, std::move(error));
  }
  void sendsResumed(std::uint64_t failed) const {
    ThreadManager::ExecuteOnMainThread([owner = owner, tag = tag, failed] {
      if (auto o = owner.lock()) o->onNodeSendsResumed(tag, failed);
    });
  }

 private:
  using Call = void (*)(NodeOwner&, std::uint64_t, const std::string&);
  void post(Call call, std::string text) const {
    ThreadManager::ExecuteOnMainThread([owner = owner, tag = tag, call, text = std::move(text)] {
      if (auto o = owner.lock()) call(*o, tag, text);
    });
  }
};

}  // namespace Corvane::detail
