#pragma once
// Corks stream writes over one pass of the main loop. While a batch is open on a thread,
// frames that thread sends wait in their channel; when the batch closes, each channel
// writes everything it collected with one system call. A pass that relays the six
// messages of a room to its six players so costs each player one write instead of six.
// Thread safety: a batch belongs to the thread that opened it. collecting() may be asked
// from any thread and is true only on that one; join() is called only where it is true.

#include <memory>
#include <vector>

namespace Corvane::detail {

class SendBatch {
 public:
  // A channel that holds frames back while a batch is open.
  class Member {
   public:
    virtual ~Member() = default;
    // Writes what was held back; called once when the batch closes.
    virtual void flushBatch() = 0;
  };

  // Opens a batch on this thread for the life of the scope; a scope inside an open batch
  // leaves the outer one in charge. Closing flushes every member in the order they joined.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::vector<std::shared_ptr<Member>> members_;
    bool outermost_ = false;
  };

  // Whether a batch is open on the calling thread.
  [[nodiscard]] static bool collecting();
  // Adds a member to the batch open on this thread; a member joins at most once a batch.
  static void join(std::shared_ptr<Member> member);
  // Flushes the members that joined so far and lets go of them; the batch stays open. The
  // server calls it before its sockets' context goes, so that no flush reaches it later.
  static void flushJoined();
};

}  // namespace Corvane::detail
