#pragma once
// Keeps a send batch open over every turn of a frame loop: opened by the loop's frame hook
// (before the hook that drains the socket queue, so construct it first) and closed at the
// end of the frame. The relays of the drain, the sends of due timers and routines (pings,
// a table's clock) and whatever else the turn sends to one stream client so leave in one
// gathered write.
// Thread safety: main thread only (the loop's thread); the batch belongs to that thread.

#include "engine/core/FrameLoop.hpp"
#include "net/server/detail/SendBatch.hpp"

#include <optional>

namespace Corvane::detail {

class LoopTurnBatch {
 public:
  explicit LoopTurnBatch(tp::engine::FrameLoop& loop);
  ~LoopTurnBatch();
  LoopTurnBatch(const LoopTurnBatch&) = delete;
  LoopTurnBatch& operator=(const LoopTurnBatch&) = delete;

 private:
  tp::engine::FrameLoop& loop_;
  tp::engine::FrameLoop::HookId hook_ = 0;
  std::optional<SendBatch::Scope> turn_;
};

}  // namespace Corvane::detail
