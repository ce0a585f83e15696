#pragma once
// The networking layer's diagnostic lines. Every line is masked (session tokens, OTPs,
// passwords) before anyone sees it, then handed to the subscribers (the client facade's
// onLog, the server's onLogData/onLogErrorData); with no subscriber it goes to spdlog.
// Thread safety: main thread only; socket threads marshal their lines through ThreadManager,
// a room loop's thread through its relay (relayThisThread).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Corvane {

class NetLog {
 public:
  enum class Level { Data, Error };
  using Subscriber = std::function<void(Level, const std::string&)>;

  static void Log(std::string_view line);
  static void Error(std::string_view line);

  // Data lines (Log) cost a mask scan and a call per subscriber; a process that would drop
  // them anyway (its log level is above debug) turns them off. Errors always go out.
  // Per-frame call sites check dataLinesEnabled() before building their text.
  static void setDataLinesEnabled(bool enabled);
  [[nodiscard]] static bool dataLinesEnabled();

  // Returns an id for unsubscribe. A subscriber that throws is skipped.
  static std::size_t subscribe(Subscriber subscriber);
  static void unsubscribe(std::size_t id);

  // Lines logged on the calling thread (another than the main one, such as a room loop's)
  // go to `relay`, which carries them to the main thread to be logged there; an empty relay
  // ends that. Thread safety: applies to the calling thread only.
  static void relayThisThread(std::function<void(Level, std::string)> relay);

  static void reset();
};

}  // namespace Corvane
