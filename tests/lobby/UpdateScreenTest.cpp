// The update screen: the download's progress text, and the checks that decide whether the
// package reaches the installer (status, length, SHA-256), with the file deleted otherwise.

#include "tests/lobby/LobbyTestFixture.hpp"

#include "lobby/UpdateController.hpp"
#include "tests/support/TempFolder.hpp"

#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Velmora::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPackagePath = "/downloads/tavrel-paplu.apk";

// Writes the high four bits first, so a byte 0xAF becomes "af" and the digest becomes 64
// lower-case digits. Cases announce this text as the package's hash.
std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  return hex;
}

// Binary mode keeps the bytes as stored, so the result can be compared with the served package. A
// file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UpdateScreenTest : public LobbyTest {
 protected:
  // Fills the package with a pattern that repeats after 251 bytes (7, 38, 69, ...) so that it is
  // not uniform. The data path moves into the temporary folder before an update screen is loaded,
  // which is where installed() looks.
  UpdateScreenTest() {
    package = std::string(200'000, '\0');
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>((i * 31 + 7) % 251);
    tester->world().application().setPersistentDataPath(folder.path().string());
    startPastVersionCheck();
  }

  // What the version answer announced, then the update screen opened.
  void openUpdate(const std::string& sha256, std::int64_t size) {
    LocalVariable::latestVersionUrl = server.url(kPackagePath);
    LocalVariable::latestVersionSha256 = sha256;
    LocalVariable::latestVersionSize = size;
    tester->loadScreen("UpdateScene");
  }
  // Frames until the package has been asked for `hits` times in all and the last one ended.
  bool awaitDownload(int hits) {
    // The count runs over the whole test, not per screen: a second download has to be awaited with
    // 2.
    const bool done = awaitRoute("GET", kPackagePath, hits);
    tester->frames(2);
    return done;
  }
  [[nodiscard]] fs::path installed() const { return folder.path() / "data" / "Tavrel Paplu.apk"; }
  [[nodiscard]] std::string progress() { return tester->text("Canvas/ProgressText"); }

  tp::test::TempFolder folder;
  std::string package;
};

TEST_F(UpdateScreenTest, CompletePackageOverwritesTheOldOneAndGoesToTheInstaller) {
  // An output stream creates no directories, so the folder has to exist before the older package
  // can be written.
  fs::create_directories(installed().parent_path());
  std::ofstream(installed()) << "an older package";
  // The body stops after 50,000 of 200,000 bytes, which is the 25% expected below, until release()
  // lets the rest go.
  server.on("GET", kPackagePath).reply(200, package).holdAfter(50'000);
  openUpdate(sha256Hex(package), static_cast<std::int64_t>(package.size()));

  // Part of the body is in: the progress reads "Downloading\n" and a percentage.
  tp::test::framesUntil([&] { return progress().starts_with("Downloading\n") && progress() != "Downloading\n0%"; },
                        *tester, headless.http);
  EXPECT_EQ(progress(), "Downloading\n25%");
  EXPECT_TRUE(server.requestsTo("GET", kPackagePath).at(0).header("User-Agent")->starts_with("Mozilla/5.0"));
  server.on("GET", kPackagePath).release();

  ASSERT_TRUE(awaitDownload(1));
  EXPECT_EQ(progress(), "Installing Application");
  EXPECT_TRUE(headless.installer.requests().empty()) << "two seconds pass first";
  tester->advance(2.1);
  ASSERT_EQ(headless.installer.requests().size(), 1u);
  EXPECT_EQ(headless.installer.requests()[0], installed().string());
  // Comparing the whole content also shows any leftover of the older package.
  EXPECT_EQ(readFile(installed()), package);
  EXPECT_FALSE(tester->isActive("Canvas/RetryBtn"));
}

TEST_F(UpdateScreenTest, PackageThatIsNotTheAnnouncedOneIsDeletedAndNeverOffered) {
  const std::string hash = sha256Hex(package);
  const auto size = static_cast<std::int64_t>(package.size());
  // One changed byte and the same length, so the size check passes and the hash has to catch it.
  std::string tampered = package;
  tampered[1000] ^= 0x5A;
  // The error page announces the true hash and length of its nine-character body, so its 404
  // status alone can refuse it. The last row serves the right package with no hash to compare it
  // with.
  const struct {
    const char* what;
    int status;
    std::string body;
    std::string sha256;
    std::int64_t size;
  } cases[] = {
      {"truncated", 200, package.substr(0, 150'000), hash, size},
      {"wrong hash", 200, tampered, hash, size},
      {"error page", 404, "not found", sha256Hex("not found"), 9},
      {"no hash announced", 200, package, "", size},
  };
  // Carried through the four cases and on to the retry, which waits for the fifth request.
  int downloads = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.on("GET", kPackagePath).reply(c.status, c.body);
    openUpdate(c.sha256, c.size);
    ASSERT_TRUE(awaitDownload(++downloads));
    // Longer than the two seconds that come before an install, so the empty installer list after
    // the loop means something.
    tester->advance(3.0);
    EXPECT_EQ(progress(), UpdateController::kFailedMessage);
    EXPECT_TRUE(tester->isActive("Canvas/RetryBtn"));
    EXPECT_FALSE(fs::exists(installed()));
    EXPECT_FALSE(fs::exists(installed().string() + ".part"));
  }
  EXPECT_TRUE(headless.installer.requests().empty());

  // Retry once the server has the right package.
  server.on("GET", kPackagePath).reply(200, package);
  // The last case left the announced hash empty. The retry stays on the same screen, so the right
  // hash has to be in place before the tap.
  LocalVariable::latestVersionSha256 = hash;
  ASSERT_TRUE(tester->tap("Canvas/RetryBtn"));
  ASSERT_TRUE(awaitDownload(++downloads));
  tester->advance(2.1);
  EXPECT_EQ(headless.installer.requests().size(), 1u);
}

TEST_F(UpdateScreenTest, AnInstallerErrorLeavesInstallingOnTheScreen) {
  // The failing installer still records the request, so the test can tell a failed install from
  // one that was not asked for.
  headless.installer.setFails(true);
  server.on("GET", kPackagePath).reply(200, package);
  openUpdate(sha256Hex(package), static_cast<std::int64_t>(package.size()));
  ASSERT_TRUE(awaitDownload(1));
  tester->advance(2.1);
  EXPECT_EQ(headless.installer.requests().size(), 1u);
  EXPECT_EQ(progress(), "Installing Application");
}

TEST_F(UpdateScreenTest, CloseQuitsTheAppAndLeavingEndsTheDownload) {
  // With no answer the transfer stays open, so it can be seen to end when another screen replaces
  // this one. The empty hash and zero size play no part, as no download completes.
  server.on("GET", kPackagePath).never();
  openUpdate("", 0);
  ASSERT_TRUE(
      tp::test::framesUntil([&] { return server.on("GET", kPackagePath).hits() == 1; }, *tester, headless.http));
  EXPECT_EQ(headless.http.activeCount(), 1u);
  ASSERT_TRUE(tester->tap("Canvas/CloseBtn"));
  EXPECT_TRUE(tester->world().application().quitRequested());
  tester->loadScreen("LoginScene");
  tester->frames(2);
  EXPECT_EQ(headless.http.activeCount(), 0u) << "the transfer went with the screen";
}

}  // namespace
}  // namespace Velmora::test
