#include "net/shared/NetLog.hpp"

#include "common/log/SecretMask.hpp"

#include <spdlog/spdlog.h>

#include <map>

namespace Corvane {

namespace {

struct Subscribers {
  std::map<std::size_t, NetLog::Subscriber> byId;
  std::size_t nextId = 1;
  bool dataLines = true;
};

Subscribers& subscribers() {
  static Subscribers s;
  return s;
}

// The calling thread's relay to the main thread, when it has one.
thread_local std::function<void(NetLog::Level, std::string)> threadRelay;

void emit(NetLog::Level level, std::string_view line) {
  if (threadRelay) {
    threadRelay(level, std::string(line));
    return;
  }
  const std::string masked = tp::log::maskSecrets(line);
  auto& all = subscribers().byId;
  if (all.empty()) {
    if (level == NetLog::Level::Error) spdlog::error("{}", masked);
    else spdlog::debug("{}", masked);
    return;
  }
  const auto copy = all;  // a subscriber may unsubscribe while being called
  for (const auto& [id, subscriber] : copy) {
    try {
      subscriber(level, masked);
    } catch (...) {
      // A failing log subscriber must not break the line that was being logged.
    }
  }
}

}  // namespace

void NetLog::Log(std::string_view line) {
  if (subscribers().dataLines) emit(Level::Data, line);
}
void NetLog::setDataLinesEnabled(bool enabled) { subscribers().dataLines = enabled; }
bool NetLog::dataLinesEnabled() { return subscribers().dataLines; }
void NetLog::Error(std::string_view line) { emit(Level::Error, line); }

std::size_t NetLog::subscribe(Subscriber subscriber) {
  const std::size_t id = subscribers().nextId++;
  subscribers().byId.emplace(id, std::move(subscriber));
  return id;
}

void NetLog::unsubscribe(std::size_t id) { subscribers().byId.erase(id); }

void NetLog::relayThisThread(std::function<void(Level, std::string)> relay) { threadRelay = std::move(relay); }

void NetLog::reset() { subscribers() = Subscribers{}; }

}  // namespace Corvane
