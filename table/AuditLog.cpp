/*
 * Moves deal records from the callers to the file in two stages: queued_, shared under the mutex,
 * and waiting_, which the writer thread alone touches. run() swaps the queue out, releases the
 * lock while it formats and writes, then takes it again to publish its progress to flush(). What
 * writeWaiting() could not put in the file stays in waiting_ for the next round.
 */
#include "table/AuditLog.hpp"

#include "common/json/JsonRecord.hpp"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tp::table {

AuditLog::AuditLog(std::string path) : path_(std::move(path)) {
  if (!path_.empty()) writer_ = std::thread([this] { run(); });
}

AuditLog::~AuditLog() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // The join comes before the close because the writer uses fd_ until run() returns.
  writer_.join();
  if (fd_ >= 0) ::close(fd_);
}

void AuditLog::append(DealRecord record) {
  if (path_.empty()) return;
  {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(record));
    ++appended_;
  }
  wake_.notify_one();
}

bool AuditLog::flush() {
  if (path_.empty()) return true;
  std::unique_lock lock(mutex_);
  // With 8 records appended this waits for triedCount_ to reach 8; records that other threads add
  // meanwhile do not move the target.
  const std::uint64_t target = appended_;
  tried_.wait(lock, [&] { return triedCount_ >= target; });
  return allWritten_;
}

void AuditLog::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto due = [&] { return stopping_ || !queued_.empty(); };
    // Lines that wait after a failure are tried again after a while even if nothing new comes.
    if (waiting_.empty()) wake_.wait(lock, due);
    else wake_.wait_for(lock, std::chrono::duration<double>(kRetrySeconds), due);
    std::vector<DealRecord> records;
    records.swap(queued_);
    // With 5 tried before and 3 taken now this is 8. It is published only after the write attempt,
    // so flush() cannot return while the batch is still in hand.
    const std::uint64_t taken = triedCount_ + records.size();
    // Read under the same lock as the swap. A stop set during the write below is not seen in this
    // round; the loop then comes round once more for the final try.
    const bool last = stopping_;
    lock.unlock();

    for (const DealRecord& record : records) {
      std::string line = json::toJson(record) + "\n";
      if (waiting_.size() + line.size() > kMaxWaitingBytes) {
        spdlog::error("audit file {}: {} bytes wait to be written; this line is kept only here: {}", path_,
                      waiting_.size(), line.substr(0, line.size() - 1));
        continue;
      }
      waiting_ += line;
    }
    const bool written = waiting_.empty() || writeWaiting();
    if (last && !waiting_.empty()) {
      spdlog::error("audit file {} cannot be written at shutdown; these lines are kept only here:\n{}", path_,
                    waiting_.substr(0, waiting_.size() - 1));
      waiting_.clear();
    }

    lock.lock();
    triedCount_ = taken;
    allWritten_ = written;
    tried_.notify_all();
    if (last && queued_.empty()) return;
  }
}

bool AuditLog::openFile() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  struct stat info {};
  // A mode of 0644 leaves 044 under this mask and is narrowed; a device or pipe at the path keeps
  // its mode.
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
    spdlog::warn("audit file {} was readable by others: narrowed to its owner", path_);
    (void)::fchmod(fd_, 0600);
  }
  return true;
}

bool AuditLog::writeWaiting() {
  const char* why = nullptr;
  int error = 0;
  if (fd_ < 0 && !openFile()) {
    why = "cannot be opened";
    error = errno;
  }
  std::size_t written = 0;
  while (why == nullptr && written < waiting_.size()) {
    const ssize_t n = ::write(fd_, waiting_.data() + written, waiting_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so it is reported as a full disk; going on instead could loop
    // forever.
    if (n <= 0) {
      why = "cannot be written";
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // What reached the file stays there: only the rest is tried again.
  waiting_.erase(0, written);
  // EINVAL means the target, a pipe for instance, does not support syncing, so it does not count
  // as a failure.
  if (why == nullptr && ::fdatasync(fd_) != 0 && errno != EINVAL) {
    why = "cannot be synced";
    error = errno;
  }
  if (why != nullptr) {
    if (!failing_)
      spdlog::error("audit file {} {}: {}; {} bytes wait and are tried again", path_, why, std::strerror(error),
                    waiting_.size());
    failing_ = true;
    return false;
  }
  if (failing_) spdlog::info("audit file {} is written again", path_);
  failing_ = false;
  return true;
}

}  // namespace tp::table
