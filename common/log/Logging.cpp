/*
 * Builds a logger whose lines pass through maskSecrets on their way out. init wraps the stderr
 * sink with maskingSink and installs the result as spdlog's default logger; each message then
 * reaches sink_it_, which hands a masked copy to the wrapped sink. Formatting is left to that
 * inner sink, so pattern and formatter changes are passed on to it.
 */
#include "common/log/Logging.hpp"

#include "common/log/SecretMask.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace tp::log {

namespace {

// Forwards each message to an inner sink with its secrets masked.
class MaskingSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit MaskingSink(std::shared_ptr<spdlog::sinks::sink> inner) : inner_(std::move(inner)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const std::string masked = maskSecrets(std::string_view(msg.payload.data(), msg.payload.size()));
    spdlog::details::log_msg copy(msg);
    // The payload is only a view of masked, so the inner sink can use it only while this function
    // runs.
    copy.payload = spdlog::string_view_t(masked.data(), masked.size());
    inner_->log(copy);
  }
  void flush_() override { inner_->flush(); }
  void set_pattern_(const std::string& pattern) override { inner_->set_pattern(pattern); }
  void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override {
    inner_->set_formatter(std::move(formatter));
  }

 private:
  std::shared_ptr<spdlog::sinks::sink> inner_;
};

}  // namespace

// The match is exact and case-sensitive: "warn" gives a level, while "WARN" and "warning" give
// nothing and leave the fallback to the caller.
std::optional<spdlog::level::level_enum> parseLevel(std::string_view name) {
  static constexpr std::pair<std::string_view, spdlog::level::level_enum> levels[] = {
      {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
      {"warn", spdlog::level::warn},   {"error", spdlog::level::err},   {"critical", spdlog::level::critical},
      {"off", spdlog::level::off}};
  for (const auto& [text, level] : levels) {
    if (text == name) return level;
  }
  return std::nullopt;
}

std::shared_ptr<spdlog::sinks::sink> maskingSink(std::shared_ptr<spdlog::sinks::sink> inner) {
  return std::make_shared<MaskingSink>(std::move(inner));
}

void init(const std::string& program, spdlog::level::level_enum level) {
  auto logger =
      std::make_shared<spdlog::logger>(program, maskingSink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>()));
  logger->set_level(level);
  // Messages at warn or above are flushed at once; lower ones may wait in a buffer.
  logger->flush_on(spdlog::level::warn);
  spdlog::set_default_logger(std::move(logger));
}

}  // namespace tp::log
