// The audit file's writer thread: order, nothing lost at shutdown or on a full disk, rights.
#include "table/AuditLog.hpp"

#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tp::table::test {
namespace {

namespace fs = std::filesystem;

// The deal number is also in the commitment, so a test can look for one record in plain log text.
DealRecord record(int deal) {
  DealRecord r;
  r.table = "R1";
  r.deal = deal;
  r.commitment = "commitment-" + std::to_string(deal);
  r.order = {"AS", "2H", "JJ"};
  r.outcome = "won";
  return r;
}

std::vector<std::string> linesOf(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line that does not decode becomes -1, so a torn or merged line shows up as a mismatch instead
// of vanishing.
std::vector<int> dealsOf(const std::vector<std::string>& lines) {
  std::vector<int> deals;
  for (const std::string& line : lines) {
    const auto parsed = json::fromJson<DealRecord>(line);
    deals.push_back(parsed ? parsed->deal : -1);
  }
  return deals;
}

// Makes the disk look full to this process for files past `bytes` (the kernel refuses the
// rest of a write with EFBIG), until it goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    // By default SIGXFSZ ends the process. It is ignored before the limit drops, and the
    // destructor lifts the limit before restoring the handler, so no write meets the limit with
    // the default action in place.
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    // Only the soft limit changes; an unprivileged process could not raise a lowered hard limit
    // again.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousSignal_)(int) = nullptr;
};

TEST(AuditLogTest, LinesKeepTheirOrderBehindWhatTheFileHeldAndAllAreInItAtShutdown) {
  tp::test::TempFolder folder;
  const fs::path path = folder.path() / "audit.log";
  std::ofstream(path) << "an older line\n";
  // The file starts out readable by group and others, so the last check shows that AuditLog
  // narrows the rights of a file that already exists.
  fs::permissions(path,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  std::vector<int> expected;
  {
    AuditLog audit(path.string());
    for (int deal = 1; deal <= 300; ++deal) {
      audit.append(record(deal));
      expected.push_back(deal);
    }
  }  // no flush: the destructor writes what waits
  auto lines = linesOf(path);
  ASSERT_EQ(lines.size(), 301u);
  EXPECT_EQ(lines.front(), "an older line");
  // The older line is not a record and would decode as -1.
  lines.erase(lines.begin());
  EXPECT_EQ(dealsOf(lines), expected);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AuditLogTest, AFullDiskKeepsTheRestOfTheLinesAndWritesItOnceThereIsRoom) {
  tp::test::TempFolder folder;
  const fs::path path = folder.path() / "audit.log";
  // Lives longer than the size limit below, because the same object must carry the unwritten rest
  // over to the later flush.
  AuditLog audit(path.string());
  audit.append(record(1));
  ASSERT_TRUE(audit.flush());
  // One flushed line sets the scale: if it takes 200 bytes, the limit below is 300, and the second
  // line breaks off after 100.
  const auto lineSize = fs::file_size(path);
  {
    // Room for half of the next line: the write stops inside it.
    FileSizeLimit full(static_cast<rlim_t>(lineSize + lineSize / 2));
    audit.append(record(2));
    audit.append(record(3));
    EXPECT_FALSE(audit.flush());
    // The size equals the limit exactly, which proves that part of a line reached the file before
    // the failure.
    EXPECT_EQ(fs::file_size(path), lineSize + lineSize / 2);
  }
  audit.append(record(4));
  EXPECT_TRUE(audit.flush());
  // Deal 2 decodes only if its second half follows its first half directly; rewriting the whole
  // line would leave a torn one, seen as -1.
  EXPECT_EQ(dealsOf(linesOf(path)), (std::vector<int>{1, 2, 3, 4})) << "each line whole, once, in order";
}

TEST(AuditLogTest, LinesThatCannotBeWrittenByShutdownAreKeptInTheLog) {
  std::ostringstream out;
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(
      std::make_shared<spdlog::logger>("audit-test", std::make_shared<spdlog::sinks::ostream_sink_mt>(out)));
  {
    // The inner scope ends before the default logger is put back, so what the destructor logs
    // still lands in out.
    AuditLog audit("/dev/full");  // every write fails with "No space left on device"
    audit.append(record(7));
    EXPECT_FALSE(audit.flush());
    // Added after the failed flush, so the test covers both a line that already failed and one
    // still new at shutdown.
    audit.append(record(8));
  }
  spdlog::set_default_logger(previous);
  const std::string log = out.str();
  EXPECT_NE(log.find("No space left on device"), std::string::npos) << log;
  EXPECT_NE(log.find("cannot be written at shutdown"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("commitment":"commitment-7")"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("commitment":"commitment-8")"), std::string::npos) << log;
}

}  // namespace
}  // namespace tp::table::test
