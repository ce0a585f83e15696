/*
 * Appends each code as one tab-separated line to the outbox file, reopened on every call, and
 * throws when the open fails or the line is not written whole.
 */
#include "backend/service/OtpSender.hpp"

#include "common/log/SecretMask.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <spdlog/spdlog.h>
#include <stdexcept>

namespace tp::backend {

void OutboxOtpSender::send(const std::string& mobile, const std::string& code, std::int64_t nowMs) {
  // The division drops the milliseconds, so 1999 is stamped as second 1.
  const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const std::string line = std::string(stamp) + "\t" + mobile + "\t" + code + "\n";
  std::lock_guard guard(lock_);
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open the OTP outbox");
  const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
  // Tested after the close, so the descriptor is released on the failing path too.
  if (written != static_cast<ssize_t>(line.size())) throw std::runtime_error("cannot write the OTP outbox");
  spdlog::info("OTP delivered to outbox for {}", tp::log::maskMobile(mobile));
}

}  // namespace tp::backend
