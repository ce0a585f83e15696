/*
 * Runs one set of contract tests against a memory store and an SQLite store, then checks what is
 * special to each. The parameterised fixture opens its store in SetUp, and the cases write,
 * restart and read back through the common interface, so a difference between the back ends shows
 * up as a failure of one parameter. A restart flushes first; for SQLite it also destroys the store
 * and opens the file again. The plain tests at the end cover discarding unflushed changes, file
 * modes, the flush on destruction, and files or folders that cannot be used.
 */
#include "engine/services/headless/MemoryKeyValueStore.hpp"
#include "engine/services/system/SqliteKeyValueStore.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using tp::engine::KeyValueStore;
using tp::engine::MemoryKeyValueStore;
using tp::engine::SqliteKeyValueStore;

// Both back ends must behave alike; each case runs on both. `reopen` stands for a restart:
// the memory store keeps what was flushed, the SQLite store reopens its file.
struct Backend {
  const char* name;
  std::function<std::unique_ptr<KeyValueStore>(const std::string& path)> open;
};

// GetParam() supplies the back end, and googletest builds a new fixture per case and parameter, so
// no case sees another's keys.
class KeyValueStoreContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { store_ = GetParam().open(path()); }
  std::string path() const { return folder_.path() / "prefs.db"; }
  KeyValueStore& store() { return *store_; }
  // Flushes, then simulates a restart and returns the store as it comes back.
  KeyValueStore& restart() {
    EXPECT_TRUE(store_->flush());
    // The memory store holds its data in the object itself, so creating a new one would lose what
    // was flushed. It is therefore kept, and the flush above stands in for the restart.
    if (dynamic_cast<MemoryKeyValueStore*>(store_.get()) == nullptr) {
      // The old store must be gone before the new one opens. Assigning directly would call open
      // while the old store still had the file, and the old destructor would run after the new
      // store had already read it.
      store_.reset();
      store_ = GetParam().open(path());
    }
    // For SQLite this is a new object, so a reference taken from store() before the restart
    // dangles.
    return *store_;
  }

  // Declared before store_ because members are destroyed in reverse order: the store, which
  // flushes when destroyed, goes while its folder is still there.
  tp::test::TempFolder folder_;
  std::unique_ptr<KeyValueStore> store_;
};

TEST_P(KeyValueStoreContract, RoundTripsStringsAndIntegersAcrossARestart) {
  store().setString("_userId", "u-17");
  store().setString("_name", "");
  // Quotes, a semicolon, SQL text, a newline and a three-byte UTF-8 character must come back byte
  // for byte, which fails if the value is pasted into a statement.
  store().setString("_address", "12 \"Main\" Road; DROP TABLE entries;--\n\xE0\xA4\x85");
  store().setInt("_avatarId", 7);
  // Far outside the 32-bit range, so narrowing anywhere on the way to the file and back would
  // show.
  store().setInt("big", -9'000'000'000'000);
  auto& back = restart();
  EXPECT_EQ(back.getString("_userId"), "u-17");
  EXPECT_TRUE(back.hasKey("_name"));
  // The non-empty default tells a stored empty string from a missing key.
  EXPECT_EQ(back.getString("_name", "Guest"), "");
  EXPECT_EQ(back.getString("_address"), "12 \"Main\" Road; DROP TABLE entries;--\n\xE0\xA4\x85");
  EXPECT_EQ(back.getInt("_avatarId"), 7);
  EXPECT_EQ(back.getInt("big"), -9'000'000'000'000);
}

TEST_P(KeyValueStoreContract, MissingKeysAndTheOtherKindReadTheDefault) {
  store().setString("text", "5");
  store().setInt("number", 5);
  restart();
  EXPECT_FALSE(store().hasKey("missing"));
  EXPECT_EQ(store().getString("missing", "Guest"), "Guest");
  EXPECT_EQ(store().getInt("missing", 3), 3);
  // The text "5" is not parsed as a number: reading a key as the other kind gives the default,
  // although the key exists.
  EXPECT_EQ(store().getInt("text", -1), -1);
  EXPECT_EQ(store().getString("number", "none"), "none");
  EXPECT_EQ(store().getString("TEXT", "case"), "case");
}

TEST_P(KeyValueStoreContract, OverwriteAndDeleteBeforeAndAfterFlush) {
  store().setString("k", "one");
  restart();
  store().setString("k", "two");
  EXPECT_EQ(store().getString("k"), "two");
  // A key holds one value of one kind, so the integer replaces the string rather than sitting
  // beside it.
  store().setInt("k", 2);
  EXPECT_EQ(store().getInt("k"), 2);
  EXPECT_EQ(store().getString("k", "-"), "-");
  restart();
  EXPECT_EQ(store().getInt("k"), 2);
  store().deleteKey("k");
  EXPECT_FALSE(store().hasKey("k"));
  // Without this restart the test would pass even if the delete only hid the key and the flushed
  // row came back.
  restart();
  EXPECT_FALSE(store().hasKey("k"));
}

TEST_P(KeyValueStoreContract, DeleteAllClearsStoredAndPendingKeysButNotLaterOnes) {
  store().setString("a", "1");
  store().setInt("b", 2);
  restart();
  // At this point "a" and "b" are flushed and "c" is only pending. DeleteAll has to cover both,
  // while "after", set later, must survive the same flush.
  store().setString("c", "3");
  store().DeleteAll();
  store().setString("after", "kept");
  EXPECT_FALSE(store().hasKey("a"));
  EXPECT_FALSE(store().hasKey("b"));
  EXPECT_FALSE(store().hasKey("c"));
  restart();
  EXPECT_FALSE(store().hasKey("a"));
  EXPECT_FALSE(store().hasKey("b"));
  EXPECT_FALSE(store().hasKey("c"));
  EXPECT_EQ(store().getString("after"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Backends, KeyValueStoreContract,
    ::testing::Values(Backend{"Memory", [](const std::string&) { return std::make_unique<MemoryKeyValueStore>(); }},
                      Backend{"Sqlite",
                              [](const std::string& path) { return std::make_unique<SqliteKeyValueStore>(path); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryKeyValueStore, UnflushedChangesAreLostOnACrash) {
  MemoryKeyValueStore store;
  store.setString("kept", "yes");
  store.flush();
  store.setString("kept", "changed");
  store.setString("lost", "yes");
  EXPECT_TRUE(store.hasPending());
  store.discardPending();
  EXPECT_EQ(store.getString("kept"), "yes");
  EXPECT_FALSE(store.hasKey("lost"));
  // Discarding is not counted as a flush, so only the explicit call above shows.
  EXPECT_EQ(store.flushCount(), 1);
}

// The mask keeps the setuid, setgid and sticky bits too, so comparing with 0600 also proves that
// those are clear.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(SqliteKeyValueStore, FileAndNewFolderAreOwnerOnlyEvenWhenTheFileExistedWider) {
  tp::test::TempFolder folder;
  const auto path = folder.path() / "new" / "prefs.db";
  {
    SqliteKeyValueStore store(path);
    store.setString("_authToken", "secret");
    ASSERT_TRUE(store.flush());
  }
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(path.parent_path()), 0700u);
  ::chmod(path.c_str(), 0644);
  // The file was widened to 0644 just above; opening it must narrow it again without losing its
  // content.
  SqliteKeyValueStore again(path);
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(again.getString("_authToken"), "secret");
}

TEST(SqliteKeyValueStore, DestroyingTheStoreFlushesPendingChanges) {
  tp::test::TempFolder folder;
  const auto path = folder.path() / "prefs.db";
  { SqliteKeyValueStore(path).setInt("_avatarId", 4); }
  // The temporary above dies at its semicolon without an explicit flush, so the 4 can only have
  // been written by the destructor.
  EXPECT_EQ(SqliteKeyValueStore(path).getInt("_avatarId"), 4);
}

TEST(SqliteKeyValueStore, AFileThatIsNotAStoreIsRefusedOrMovedAside) {
  tp::test::TempFolder folder;
  const auto path = folder.path() / "prefs.db";
  std::ofstream(path) << "this is not a database, just some text long enough to have a header";
  // Braces are needed: with parentheses this statement would declare a variable named path instead
  // of opening the file.
  EXPECT_THROW(SqliteKeyValueStore{path}, std::runtime_error);
  auto store = SqliteKeyValueStore::openOrReplace(path);
  EXPECT_FALSE(store->hasKey("anything"));
  store->setString("k", "v");
  EXPECT_TRUE(store->flush());
  EXPECT_TRUE(std::filesystem::exists(path.string() + ".unreadable"));
}

TEST(SqliteKeyValueStore, AFolderThatCannotBeCreatedGivesAClearError) {
  tp::test::TempFolder folder;
  // A regular file in the place of a folder makes creation fail whatever rights the test runs
  // with, unlike a folder with restricted permissions.
  const auto blocker = folder.path() / "file";
  std::ofstream(blocker) << "x";
  try {
    SqliteKeyValueStore store((blocker / "prefs.db").string());
    FAIL() << "opened a store under a file";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find((blocker / "prefs.db").string()), std::string::npos) << error.what();
  }
}

}  // namespace
