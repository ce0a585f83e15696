#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tp::engine {

// The anti-cheat package's reports of tampering detected in the process (a guarded value
// changed behind its back, a debugger, a speed hack). Listeners are called in the order they
// subscribed; one may unsubscribe any listener, itself included, while a report is delivered.
// Thread safety: main thread only.
class TamperReports {
 public:
  // One detection: what kind of tampering, and the detector's own description of it.
  struct Detection {
    std::string kind;
    std::string detail;
  };
  using Listener = std::function<void(const Detection&)>;
  using ListenerId = std::uint64_t;

  virtual ~TamperReports() = default;
  [[nodiscard]] virtual ListenerId subscribe(Listener listener) = 0;
  // Unknown or already removed ids are ignored.
  virtual void unsubscribe(ListenerId id) = 0;
};

}  // namespace tp::engine
