#pragma once
// The append-only audit file of the deals, written by a thread of its own so that the rooms'
// thread never waits for the disk: append() only queues the record. The writer turns each
// record into one line, writes the lines in the order they were appended and syncs them to the
// disk (fdatasync) after each batch. The file is created owner-only (0600) and an existing one
// with wider rights is narrowed to that; it is only ever appended to.
//
// A batch that cannot be written (a full disk, a file system gone read-only) keeps what is left
// of it, byte for byte, and is tried again with the next record and every few seconds; the
// first failure and the recovery are logged. Past kMaxWaitingBytes a line is not kept: it goes
// into the server's log in full instead. At destruction every waiting line is written; one that
// still cannot be is logged in full too, so no line is lost without the log holding it.
// An empty path keeps no file.
// Thread safety: append() and flush() from any thread; the writer owns the file.

#include "table/DealAudit.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tp::table {

class AuditLog {
 public:
  static constexpr std::size_t kMaxWaitingBytes = 64u << 20;
  static constexpr double kRetrySeconds = 5;

  explicit AuditLog(std::string path);
  ~AuditLog();
  AuditLog(const AuditLog&) = delete;  // owns the writer thread and the open file
  AuditLog& operator=(const AuditLog&) = delete;

  void append(DealRecord record);
  // Waits until the writer has tried every record appended so far once; true when all of
  // them are in the file (tests, and anyone who must know before going on).
  bool flush();
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  void run();
  // Writes what `waiting_` holds (opening the file first when needed) and syncs it; what was
  // written leaves `waiting_`. Writer thread only.
  bool writeWaiting();
  [[nodiscard]] bool openFile();

  const std::string path_;
  std::mutex mutex_;               // guards queued_, appended_, tried_, allWritten_ and stopping_
  std::condition_variable wake_;   // the writer waits on it for records or the stop
  std::condition_variable tried_;  // flush() waits on it for the writer's progress
  std::vector<DealRecord> queued_;
  std::uint64_t appended_ = 0;    // records appended so far
  std::uint64_t triedCount_ = 0;  // records the writer has taken and tried to write
  bool allWritten_ = true;        // nothing waits in the writer after its last try
  bool stopping_ = false;
  // The writer's own.
  std::string waiting_;  // lines not yet in the file, in order
  int fd_ = -1;
  bool failing_ = false;
  std::thread writer_;  // last: starts once everything above is ready
};

}  // namespace tp::table
