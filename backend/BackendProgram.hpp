#pragma once
// tp-backend from settings to exit: data folder and database (owner-only), the OTP key,
// migrations and the ledger check, the HTTP listener and its port file, then serving until
// SIGINT or SIGTERM, when answers in flight finish and the process ends cleanly.
// Thread safety: main thread only.

namespace tp::backend {

// Returns the process exit code: 0 after a stop signal, 2 for bad settings, 1 when it
// cannot start.
int runBackendProgram(int argc, char** argv);

}  // namespace tp::backend
