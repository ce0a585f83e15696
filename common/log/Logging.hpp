#pragma once
// Process-wide logging set-up over spdlog. Every sink is wrapped so that each line passes
// through maskSecrets before it is written.
// Thread safety: init and setLevel from the main thread at start-up; logging from any thread.

#include <spdlog/common.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace spdlog::sinks {
class sink;
}

namespace tp::log {

// "trace", "debug", "info", "warn", "error", "critical" or "off"; nothing for other text.
std::optional<spdlog::level::level_enum> parseLevel(std::string_view name);

// Makes a masked console logger named `program` the default logger, at `level`.
void init(const std::string& program, spdlog::level::level_enum level);

// Wraps `inner` so every message it receives is masked first (tests use it with an
// in-memory sink; init uses it with the console).
std::shared_ptr<spdlog::sinks::sink> maskingSink(std::shared_ptr<spdlog::sinks::sink> inner);

}  // namespace tp::log
