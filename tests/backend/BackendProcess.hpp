#pragma once
// The real tp-backend started for a test: a temporary data folder, a settings file holding
// the secrets (owner-only), port 0 and the port file; helpers read the OTP outbox.

#include "tests/e2e/ChildProcess.hpp"
#include "tests/support/TempFolder.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tp::backend::test {

inline constexpr const char* kProcessServerSecret = "e2e-server-secret-0123456789";
inline constexpr const char* kProcessAdminSecret = "e2e-admin-secret-0123456789";

class BackendProcess {
 public:
  // Starts the program (TP_BACKEND_PROGRAM) with `extraArguments`; the data stay in `folder`
  // across restarts.
  explicit BackendProcess(const std::filesystem::path& folder, std::vector<std::string> extraArguments = {});
  ~BackendProcess();

  // Starts it again over the same data (after stop or kill); on the same port when asked.
  void restart(bool samePort = false);
  int stop() { return process_->stop(); }
  void kill() { process_->kill(); }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string log() const { return process_->log(); }
  // The code of the last outbox line for `mobile`, "" when none.
  [[nodiscard]] std::string lastCode(const std::string& mobile) const;
  [[nodiscard]] std::filesystem::path dataFolder() const { return folder_ / "data"; }

 private:
  std::filesystem::path folder_;
  std::vector<std::string> extra_;
  std::unique_ptr<Corvane::test::ChildProcess> process_;
  int port_ = 0;
  int starts_ = 0;
};

}  // namespace tp::backend::test
