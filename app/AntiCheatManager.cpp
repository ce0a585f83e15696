#include "app/AntiCheatManager.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

namespace Velmora {
namespace {

// The detector's texts come from outside the client: line breaks and other control
// characters become spaces so a detection stays one log line.
std::string oneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, ' ');
  return text;
}

}  // namespace

AntiCheatManager::~AntiCheatManager() { stopListening(); }

void AntiCheatManager::Start() {
  if (!listener_) listener_ = reports_.subscribe(&AntiCheatManager::log);
}

void AntiCheatManager::log(const tp::engine::TamperReports::Detection& detection) {
  spdlog::warn("AntiCheatManager :: tampering detected: {} ({})", oneLine(detection.kind), oneLine(detection.detail));
}

void AntiCheatManager::stopListening() {
  if (!listener_) return;
  reports_.unsubscribe(*listener_);
  listener_.reset();
}

}  // namespace Velmora
