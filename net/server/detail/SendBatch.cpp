#include "net/server/detail/SendBatch.hpp"

namespace Corvane::detail {

namespace {
// The members of the batch open on this thread, or null outside one. Lives only inside
// the outermost Scope, so there is nothing to reset between tests.
thread_local std::vector<std::shared_ptr<SendBatch::Member>>* openBatch = nullptr;
}  // namespace

SendBatch::Scope::Scope() {
  if (openBatch != nullptr) return;
  outermost_ = true;
  openBatch = &members_;
}

SendBatch::Scope::~Scope() {
  if (!outermost_) return;
  // A flush may send again (a failed write reports later, never inside the flush), but
  // nothing joins once the batch is closed.
  openBatch = nullptr;
  for (const auto& member : members_) member->flushBatch();
}

bool SendBatch::collecting() { return openBatch != nullptr; }

void SendBatch::join(std::shared_ptr<Member> member) {
  if (openBatch != nullptr) openBatch->push_back(std::move(member));
}

void SendBatch::flushJoined() {
  if (openBatch == nullptr) return;
  // A member flushed here may join again while the batch stays open.
  std::vector<std::shared_ptr<Member>> joined;
  joined.swap(*openBatch);
  for (const auto& member : joined) member->flushBatch();
}

}  // namespace Corvane::detail
