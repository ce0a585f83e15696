#include "net/shared/ThreadManager.hpp"

#include "net/shared/NetLog.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>

namespace Corvane {

namespace {

constexpr std::size_t kKeptEntries = 65536;  // list capacity kept between batches, at most

struct Entry {
  std::function<void()> action;
  std::weak_ptr<FrameReceiver> receiver;
  std::uint64_t tag = 0;
  std::vector<std::uint8_t> body;
};

struct Queue {
  std::mutex lock;  // guards executeOnMainThread and actionToExecuteOnMainThread
  std::condition_variable queued;
  std::vector<Entry> executeOnMainThread;
  bool actionToExecuteOnMainThread = false;
  std::vector<Entry> executeCopiedOnMainThread;  // main thread only
  bool draining = false;                         // main thread only
};

Queue& queue() {
  static Queue q;
  return q;
}

void push(Entry entry) {
  Queue& q = queue();
  {
    std::lock_guard guard(q.lock);
    q.executeOnMainThread.push_back(std::move(entry));
    q.actionToExecuteOnMainThread = true;
  }
  q.queued.notify_one();
}

}  // namespace

void ThreadManager::ExecuteOnMainThread(std::function<void()> action) {
  if (!action) return;
  push(Entry{std::move(action), {}, 0, {}});
}

void ThreadManager::ExecuteFrameOnMainThread(std::weak_ptr<FrameReceiver> receiver, std::uint64_t tag,
                                             std::vector<std::uint8_t> body) {
  push(Entry{{}, std::move(receiver), tag, std::move(body)});
}

void ThreadManager::ExecuteFramesOnMainThread(const std::weak_ptr<FrameReceiver>& receiver, std::uint64_t tag,
                                              std::vector<std::vector<std::uint8_t>>& bodies) {
  if (bodies.empty()) return;
  Queue& q = queue();
  {
    std::lock_guard guard(q.lock);
    for (auto& body : bodies) q.executeOnMainThread.push_back(Entry{{}, receiver, tag, std::move(body)});
    q.actionToExecuteOnMainThread = true;
  }
  bodies.clear();
  q.queued.notify_one();
}

void ThreadManager::UpdateMain() {
  Queue& q = queue();
  if (q.draining) return;  // an action that drains again waits for the next drain
  q.executeCopiedOnMainThread.clear();
  {
    std::lock_guard guard(q.lock);
    if (!q.actionToExecuteOnMainThread) return;
    q.executeCopiedOnMainThread.swap(q.executeOnMainThread);
    q.actionToExecuteOnMainThread = false;
  }
  q.draining = true;
  struct EndDrain {
    Queue& q;
    ~EndDrain() { q.draining = false; }
  } endDrain{q};
  for (Entry& entry : q.executeCopiedOnMainThread) {
    try {
      if (entry.action) {
        entry.action();
      } else if (auto receiver = entry.receiver.lock()) {
        receiver->onFrame(entry.tag, entry.body);
      }
    } catch (const std::exception& e) {
      NetLog::Error(std::string("Error :: ") + e.what());
    } catch (...) {
      NetLog::Error("Error :: unknown error");
    }
  }
  // Keep the entries' capacity for the next batch but let go of the bodies and actions; a
  // list a burst made huge is let go of too, so the memory returns when the load goes.
  q.executeCopiedOnMainThread.clear();
  if (q.executeCopiedOnMainThread.capacity() > kKeptEntries) std::vector<Entry>().swap(q.executeCopiedOnMainThread);
}

bool ThreadManager::WaitForWork(std::chrono::milliseconds timeout) {
  Queue& q = queue();
  std::unique_lock guard(q.lock);
  return q.queued.wait_for(guard, timeout, [&] { return q.actionToExecuteOnMainThread; });
}

void ThreadManager::reset() {
  Queue& q = queue();
  std::vector<Entry> dropped;
  {
    std::lock_guard guard(q.lock);
    dropped.swap(q.executeOnMainThread);
    q.actionToExecuteOnMainThread = false;
  }
  q.executeCopiedOnMainThread.clear();
}

}  // namespace Corvane
