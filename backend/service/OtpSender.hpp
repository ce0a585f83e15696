#pragma once
// Delivers one-time passwords to players. The local form, OutboxOtpSender, appends each code
// to an owner-only outbox file for a person at the machine, scripts and tests; an SMS
// gateway would be another implementation. A code never goes to a log line or an answer.
// Thread safety: send may be called from any worker thread.

#include <memory>
#include <mutex>
#include <string>

namespace tp::backend {

class OtpSender {
 public:
  virtual ~OtpSender() = default;
  // Throws std::runtime_error when the code could not be delivered.
  virtual void send(const std::string& mobile, const std::string& code, std::int64_t nowMs) = 0;
};

// Appends "<UTC ISO-8601>\t<mobile>\t<code>\n" to the outbox file (created 0600, never
// through a symbolic link).
class OutboxOtpSender final : public OtpSender {
 public:
  explicit OutboxOtpSender(std::string path) : path_(std::move(path)) {}
  void send(const std::string& mobile, const std::string& code, std::int64_t nowMs) override;

 private:
  std::string path_;
  std::mutex lock_;  // one line at a time
};

}  // namespace tp::backend
