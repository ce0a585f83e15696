// The stored profile: defaults of an empty store, each value under its own key, values that
// do not read, when changes reach the store, and the store file's permissions.

#include "session/LocalPlayer.hpp"

#include "common/log/Logging.hpp"
#include "engine/services/headless/MemoryKeyValueStore.hpp"
#include "engine/services/system/SqliteKeyValueStore.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace Velmora::test {
namespace {

// LocalPlayer is static and would carry values from one test to the next, so each test begins with
// a reset and an empty store of its own.
class LocalPlayerTest : public ::testing::Test {
 protected:
  LocalPlayerTest() {
    LocalPlayer::reset();
    LocalPlayer::setStore(&store);
  }
  // The destructor body runs before the store member is destroyed, so LocalPlayer is reset while
  // the pointer it was given is still valid.
  ~LocalPlayerTest() override { LocalPlayer::reset(); }
  tp::engine::MemoryKeyValueStore store;
};

TEST_F(LocalPlayerTest, EmptyStoreGivesTheGuestDefaults) {
  LocalPlayer::LoadData();
  EXPECT_TRUE(LocalPlayer::isLoaded());
  EXPECT_EQ(LocalPlayer::name(), "Guest");
  EXPECT_EQ(LocalPlayer::userId(), "");
  EXPECT_EQ(LocalPlayer::authToken(), "");
  EXPECT_EQ(LocalPlayer::avatarId(), 0);
  EXPECT_EQ(LocalPlayer::balance() + LocalPlayer::cash() + LocalPlayer::win() + LocalPlayer::bonus(), 0.0);
  EXPECT_FALSE(LocalPlayer::isLoggedIn());
  EXPECT_TRUE(LocalPlayer::isMusicEnabled());
  EXPECT_TRUE(LocalPlayer::isSoundEnabled());
  EXPECT_TRUE(LocalPlayer::isVibrateEnabled());
  // Sign-up counts as open because an empty store yields neither address nor email.
  EXPECT_FALSE(LocalPlayer::isSignUpDone());
}

// Every text and amount is different, so two keys swapped in loading would show. Amounts are
// stored as text and only the avatar id as an integer.
TEST_F(LocalPlayerTest, EveryValueLoadsFromItsOwnKey) {
  store.setString("_userId", "u-1");
  store.setString("_authToken", "tok");
  store.setString("_name", "Asha");
  store.setString("_mobile", "900");
  store.setString("_referralCode", "R1");
  store.setString("_address", "12 Road");
  store.setString("_state", "Goa");
  store.setString("_emailId", "a@x.in");
  store.setInt("_avatarId", 6);
  store.setString("_balance", "10.5");
  store.setString("_cash", "1.25");
  store.setString("_win", "2.5");
  store.setString("_bonus", "3.75");
  store.setString("_isLoggedIn", "true");  // flags read without letter case
  // Music and sound are on by default, so only a stored false proves that these two keys are read
  // at all.
  store.setString("_isMusicEnabled", "False");
  store.setString("_isSoundEnabled", "FALSE");
  store.setString("_isVibrateEnabled", "True");
  LocalPlayer::LoadData();
  EXPECT_EQ(LocalPlayer::userId(), "u-1");
  EXPECT_EQ(LocalPlayer::authToken(), "tok");
  EXPECT_EQ(LocalPlayer::name(), "Asha");
  EXPECT_EQ(LocalPlayer::mobile(), "900");
  EXPECT_EQ(LocalPlayer::referralCode(), "R1");
  EXPECT_EQ(LocalPlayer::address(), "12 Road");
  EXPECT_EQ(LocalPlayer::state(), "Goa");
  EXPECT_EQ(LocalPlayer::emailId(), "a@x.in");
  EXPECT_EQ(LocalPlayer::avatarId(), 6);
  EXPECT_DOUBLE_EQ(LocalPlayer::balance(), 10.5);
  EXPECT_DOUBLE_EQ(LocalPlayer::cash(), 1.25);
  EXPECT_DOUBLE_EQ(LocalPlayer::win(), 2.5);
  EXPECT_DOUBLE_EQ(LocalPlayer::bonus(), 3.75);
  EXPECT_TRUE(LocalPlayer::isLoggedIn());
  EXPECT_FALSE(LocalPlayer::isMusicEnabled());
  EXPECT_FALSE(LocalPlayer::isSoundEnabled());
  EXPECT_TRUE(LocalPlayer::isVibrateEnabled());
  // No key was stored for this; it follows from the address and email loaded above.
  EXPECT_TRUE(LocalPlayer::isSignUpDone());
}

TEST_F(LocalPlayerTest, UnreadableStoredValuesReadAsDefaultsAndAreLogged) {
  std::ostringstream out;
  // The default logger is shared by the whole process, so the old one is kept to be put back.
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>(
      "profile-test", tp::log::maskingSink(std::make_shared<spdlog::sinks::ostream_sink_mt>(out))));
  // A number must be readable as a whole: "12,50" gives 0, not 12. "nan" is refused as well,
  // although common number parsers accept it.
  store.setString("_balance", "12,50");
  store.setString("_cash", "abc");
  store.setString("_win", "nan");
  store.setString("_bonus", "7");
  // This reads as on because on is the default, not because "yes" is understood.
  store.setString("_isSoundEnabled", "yes");
  LocalPlayer::LoadData();
  // Restored before the checks, since the temporary logger writes into the local stream, which
  // ends with this test.
  spdlog::set_default_logger(previous);
  EXPECT_EQ(LocalPlayer::balance(), 0.0);
  EXPECT_EQ(LocalPlayer::cash(), 0.0);
  EXPECT_EQ(LocalPlayer::win(), 0.0);
  EXPECT_DOUBLE_EQ(LocalPlayer::bonus(), 7.0);
  EXPECT_TRUE(LocalPlayer::isSoundEnabled());
  EXPECT_NE(out.str().find("_balance"), std::string::npos);
  EXPECT_NE(out.str().find("_cash"), std::string::npos);
  EXPECT_NE(out.str().find("_win"), std::string::npos);
  EXPECT_NE(out.str().find("_isSoundEnabled"), std::string::npos);
}

TEST_F(LocalPlayerTest, SignInIsInMemoryAtOnceAndStoredAtTheNextSave) {
  LocalPlayer::SaveData();  // before loading: writes nothing
  EXPECT_FALSE(store.hasKey("_name"));
  LocalPlayer::LoadData();
  // Counted after loading, so that only the setters' flushes enter the comparison.
  const int flushes = store.flushCount();
  LocalPlayer::setUserId("u-9");
  LocalPlayer::setAuthToken("tok-9");
  LocalPlayer::setIsLoggedIn(true);
  EXPECT_EQ(LocalPlayer::userId(), "u-9");
  EXPECT_EQ(store.flushCount(), flushes + 3);  // each setter asks for a flush
  // The flush requests do not carry the new values: the token stays in memory until SaveData()
  // writes it to the store.
  EXPECT_FALSE(store.hasKey("_authToken"));
  LocalPlayer::SaveData();
  EXPECT_EQ(store.getString("_userId"), "u-9");
  EXPECT_EQ(store.getString("_authToken"), "tok-9");
  EXPECT_EQ(store.getString("_isLoggedIn"), "True");
  EXPECT_FALSE(store.hasPending());
  // What was saved loads back the same.
  LocalPlayer::setBalance(1234.56);
  LocalPlayer::SaveData();
  // Changes memory only. If LoadData() did not read the store again, the balance would stay 0
  // instead of returning to 1234.56.
  LocalPlayer::setBalance(0);
  LocalPlayer::LoadData();
  EXPECT_DOUBLE_EQ(LocalPlayer::balance(), 1234.56);
  // The fallback of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(store.getInt("_avatarId", -1), 0);
}

// Spaces or a tab alone count as blank, for either field. The answer follows the setters at once,
// without a save in between.
TEST_F(LocalPlayerTest, SignUpNeedsAddressAndEmailThatAreNotBlank) {
  LocalPlayer::LoadData();
  LocalPlayer::setAddress("  ");
  LocalPlayer::setEmailId("a@x.in");
  EXPECT_FALSE(LocalPlayer::isSignUpDone());
  LocalPlayer::setAddress("12 Road");
  EXPECT_TRUE(LocalPlayer::isSignUpDone());
  LocalPlayer::setEmailId("\t");
  EXPECT_FALSE(LocalPlayer::isSignUpDone());
}

TEST(LocalPlayerFileTest, StoreHoldingTheTokenIsReadableByItsOwnerOnly) {
  tp::test::TempFolder folder;
  // The "profile" folder is not made by the test, so opening the store has to create it.
  const std::string path = (folder.path() / "profile" / "prefs.db").string();
  {
    // The inner scope closes the store before the file is examined, and LocalPlayer is reset first
    // so that it does not outlive the store it points to.
    tp::engine::SqliteKeyValueStore store(path);
    LocalPlayer::reset();
    LocalPlayer::setStore(&store);
    LocalPlayer::LoadData();
    LocalPlayer::setAuthToken("tok-file");
    LocalPlayer::SaveData();
    LocalPlayer::reset();
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits: a regular file's 0100600 becomes 0600, read and write for
  // the owner and nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A second store object can know the token only from the file, which proves that the save
  // reached the disk.
  tp::engine::SqliteKeyValueStore reopened(path);
  EXPECT_EQ(reopened.getString("_authToken"), "tok-file");
}

}  // namespace
}  // namespace Velmora::test
