#include "net/server/detail/LoopTurnBatch.hpp"

namespace Corvane::detail {

LoopTurnBatch::LoopTurnBatch(tp::engine::FrameLoop& loop) : loop_(loop) {
  hook_ = loop_.addFrameHook([this] {
    if (turn_) return;  // a turn whose end did not come yet keeps its batch
    turn_.emplace();
    loop_.atEndOfFrame([this] { turn_.reset(); });
  });
}

LoopTurnBatch::~LoopTurnBatch() {
  loop_.removeHook(hook_);
  turn_.reset();
}

}  // namespace Corvane::detail
