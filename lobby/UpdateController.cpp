/*
 * Downloads the app's new package, checks it and hands it to the installer. Start launches
 * downloadFromServer, a coroutine that polls the transfer once a frame, lets RefusalOf judge the
 * finished file and then either calls installApp or deletes the file and shows the Retry button,
 * which starts the same routine again. The address, length and hash come from LocalVariable and
 * must be set before the screen starts, since a missing length or hash makes RefusalOf turn the
 * package down.
 */
#include "lobby/UpdateController.hpp"

#include "lobby/LobbyWidgets.hpp"

#include "app/GeneralFX.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/HttpTransfer.hpp"
#include "engine/services/PackageInstaller.hpp"
#include "engine/services/Services.hpp"
#include "engine/ui/Image.hpp"
#include "session/LocalVariable.hpp"

#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Velmora {
namespace {

namespace fs = std::filesystem;

std::string percentText(double fraction) {
  char buffer[32];
  // to_chars writes no terminating zero, so the string is built from the range up to ptr. A
  // fraction of 0.5 gives "50".
  const auto end = std::to_chars(buffer, buffer + sizeof(buffer), ValueExtensions::RoundOff(fraction * 100.0)).ptr;
  return std::string(buffer, end);
}

// Lower-case hex SHA-256 of a file, "" when it cannot be read.
std::string sha256Of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
  std::array<char, 64 * 1024> chunk{};
  while (in) {
    in.read(chunk.data(), chunk.size());
    // The last read usually comes up short and sets the fail state, yet its bytes still count, so
    // gcount decides how much is hashed. A file of 100000 bytes is hashed as 65536 and then 34464.
    if (in.gcount() > 0 && EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(in.gcount())) != 1) {
      return {};
    }
  }
  // End of file also stops the loop; bad() singles out a real read error, where the hash would
  // cover just part of the file.
  if (in.bad()) return {};
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0xA7 adds "a" and then "7", so the 32 bytes of a SHA-256 become 64
    // characters.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

// Ends a transfer still running when the routine that waits on it goes (the screen closes).
struct AbortUnfinished {
  explicit AbortUnfinished(std::shared_ptr<tp::engine::HttpTransfer> running) : transfer(std::move(running)) {}
  // A copy's destructor could abort a transfer the original still waits on.
  AbortUnfinished(const AbortUnfinished&) = delete;
  AbortUnfinished& operator=(const AbortUnfinished&) = delete;
  ~AbortUnfinished() {
    if (transfer && !transfer->isDone()) transfer->abort();
  }
  std::shared_ptr<tp::engine::HttpTransfer> transfer;
};

void removePackage(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  fs::remove(path + ".part", ignored);
}

}  // namespace

void UpdateController::Register(tp::engine::World& world, tp::engine::Services& services) {
  // The builder is stored for later and holds services by reference, so services must outlive the
  // registration.
  world.screens().registerScreen(kSceneName, [&services](tp::engine::World& w) {
    tp::engine::GameObject& canvas = w.createObject("Canvas");
    canvas.setTag("canvas");
    canvas.transform().stretchToParent();
    canvas.addComponent<tp::engine::Image>().color = {0.09f, 0.11f, 0.16f, 1.0f};
    auto& update = canvas.addComponent<UpdateController>(services);
    LobbyWidgets::AddLabel(canvas, "Title", "Updating Tavrel Paplu", {900.0f, 100.0f}, {0.0f, 300.0f}, 48);
    update.ProgressText = &LobbyWidgets::AddLabel(canvas, "ProgressText", "", {900.0f, 200.0f}, {0.0f, 80.0f}, 40);
    auto& retry = LobbyWidgets::AddButton(canvas, "RetryBtn", "Retry", {500.0f, 120.0f}, {0.0f, -160.0f});
    retry.onClick.add([&update] { update.OnClickRetry(); });
    update.RetryButton = &retry.gameObject();
    retry.gameObject().setActive(false);
    LobbyWidgets::AddButton(canvas, "CloseBtn", "Close", {500.0f, 120.0f}, {0.0f, -320.0f}).onClick.add([&update] {
      update.OnClickCloseApp();
    });
  });
}

void UpdateController::Start() { StartCoroutine(downloadFromServer()); }

std::string UpdateController::packagePath() const {
  return (fs::path(world().application().persistentDataPath()) / kPackageFolder / kPackageName).string();
}

// Gives the reason a package must not be installed, or an empty string when it may be. The cheap
// checks come first, so the file is hashed only when its size already fits.
std::string UpdateController::RefusalOf(const tp::engine::HttpTransfer& transfer, const std::string& path,
                                        std::int64_t expectedSize, const std::string& expectedSha256) {
  if (transfer.result() != tp::engine::HttpResult::Success) return "the transfer failed: " + transfer.error();
  // A transfer can succeed and still carry an error page, so only 200 to 299 passes.
  if (transfer.responseCode() < 200 || transfer.responseCode() > 299) {
    return "the server answered " + std::to_string(transfer.responseCode());
  }
  if (expectedSize <= 0 || expectedSha256.empty()) return "the version answer announced no package length and hash";
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return "the package cannot be read: " + error.message();
  if (static_cast<std::int64_t>(size) != expectedSize) {
    return "the package has " + std::to_string(size) + " bytes, not " + std::to_string(expectedSize);
  }
  // sha256Of returns an empty string on failure, which cannot match because an empty expected hash
  // was turned down above. The comparison is exact, so the announced hash has to be lower-case
  // hex.
  if (sha256Of(path) != expectedSha256) return "the package's SHA-256 is not the announced one";
  return {};
}

tp::engine::Routine UpdateController::downloadFromServer() {
  RetryButton->setActive(false);
  const std::string path = packagePath();
  const fs::path folder = fs::path(path).parent_path();
  std::error_code error;
  if (!fs::exists(folder, error)) {
    spdlog::info("Creating Directory");
    fs::create_directories(folder, error);
  }
  removePackage(path);  // an older package never stands in for this one

  tp::engine::HttpRequest request;
  request.url = LocalVariable::latestVersionUrl;
  request.headers = {{"User-Agent", kUserAgent}};
  request.downloadPath = path;
  std::shared_ptr<tp::engine::HttpTransfer> transfer = services_.http().send(std::move(request));
  const AbortUnfinished guard(transfer);
  while (!transfer->isDone()) {
    spdlog::debug("Downloading: {}", transfer->downloadProgress());
    ProgressText->text = "Downloading\n" + percentText(transfer->downloadProgress()) + "%";
    co_await tp::engine::nextFrame();
  }

  const std::string refusal =
      RefusalOf(*transfer, path, LocalVariable::latestVersionSize, LocalVariable::latestVersionSha256);
  if (!refusal.empty()) {
    spdlog::error("Update :: the downloaded package is not installed: {}", refusal);
    removePackage(path);
    ProgressText->text = kFailedMessage;
    RetryButton->setActive(true);
    co_return;
  }
  spdlog::info("Saving File");
  spdlog::info("Installing File");
  ProgressText->text = "Installing Application";
  // Gives the new text time to be drawn before the installer is called.
  co_await tp::engine::seconds(2.0);
  installApp(path);
}

// A std::exception from the installer is logged and turned into false, so it does not escape into
// the coroutine that called this.
bool UpdateController::installApp(const std::string& apkPath) {
  try {
    if (services_.installer().install(apkPath)) return true;
    spdlog::error("Error: the installer refused {}", apkPath);
  } catch (const std::exception& e) {
    spdlog::error("Error: {}", e.what());
  }
  return false;
}

void UpdateController::OnClickRetry() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  // An earlier download routine has to end first: both would write to the same packagePath.
  StopAllCoroutines();
  StartCoroutine(downloadFromServer());
}

void UpdateController::OnClickCloseApp() { world().application().quit(); }

}  // namespace Velmora
