#pragma once
// The state of one back-end request as the screens wait on it.

namespace Velmora {

enum class Status : int {
  Success = 0,
  Waiting = 1,
  Failed = 2,
};

}  // namespace Velmora
