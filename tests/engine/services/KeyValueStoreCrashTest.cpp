// A writer process killed with SIGKILL while it writes and flushes: the store must come back
// with every key at one flushed generation, the last one the writer reported or the one it
// committed just before it could report it.
#include "engine/services/system/SqliteKeyValueStore.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <string>

namespace {

constexpr int kKeys = 8;

std::string valueFor(std::int64_t generation, int key) {
  std::string unit = std::to_string(generation) + ":" + std::to_string(key) + ";";
  std::string value;
  while (value.size() < 3000) value += unit;
  return value;
}

// Runs in the child: counts generations up from what the store holds. On `report` it writes
// -g just before flushing generation g and g once that flush returned. Never returns; the
// parent kills it.
[[noreturn]] void writeForever(const std::string& path, int report) {
  tp::engine::SqliteKeyValueStore store(path);
  for (std::int64_t generation = store.getInt("generation") + 1;; ++generation) {
    for (int key = 0; key < kKeys; ++key) {
      store.setString("text" + std::to_string(key), valueFor(generation, key));
      store.setInt("number" + std::to_string(key), generation);
    }
    store.setInt("generation", generation);
    const std::int64_t starting = -generation;
    if (::write(report, &starting, sizeof starting) != sizeof starting) ::_exit(4);
    if (!store.flush()) ::_exit(3);
    if (::write(report, &generation, sizeof generation) != sizeof generation) ::_exit(4);
  }
}

TEST(SqliteKeyValueStoreCrash, AWriterKilledMidWriteLeavesTheLastFlushedGenerationOrTheOneBefore) {
  tp::test::TempFolder folder;
  const std::string path = folder.path() / "prefs.db";
  std::int64_t lastReported = 0;
  // How long after the writer says it starts a flush the kill comes: from at once to well
  // past one flush, so kills land before, inside and between the statements of a flush.
  const int killDelaysMicroseconds[] = {0, 150, 400, 800, 1500, 3000, 6000};
  for (int round = 0; round < 7; ++round) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeEnds[0]);
      writeForever(path, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    // Let it run a few generations, then kill it a little after it says it is flushing.
    const std::int64_t killAt = lastReported + 5;
    std::int64_t message = 0;
    while (::read(pipeEnds[0], &message, sizeof message) == sizeof message) {
      if (message > 0) lastReported = message;
      if (-message >= killAt) break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(killDelaysMicroseconds[round]));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped on its own with status " << status;
    while (::read(pipeEnds[0], &message, sizeof message) == sizeof message) {
      if (message > 0) lastReported = message;
    }
    ::close(pipeEnds[0]);
    ASSERT_GE(lastReported, killAt - 1);

    tp::engine::SqliteKeyValueStore store(path);
    const std::int64_t stored = store.getInt("generation", -1);
    EXPECT_TRUE(stored == lastReported || stored == lastReported + 1)
        << "round " << round << ": stored " << stored << ", last reported " << lastReported;
    for (int key = 0; key < kKeys; ++key) {
      EXPECT_EQ(store.getInt("number" + std::to_string(key), -1), stored) << "key " << key;
      EXPECT_EQ(store.getString("text" + std::to_string(key)), valueFor(stored, key)) << "key " << key;
    }
    lastReported = stored;
  }
}

}  // namespace
