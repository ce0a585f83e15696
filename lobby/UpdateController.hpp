#pragma once

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

#include <cstdint>
#include <string>

namespace tp::engine {
class HttpTransfer;
class Services;
class World;
}  // namespace tp::engine

namespace Velmora {

// The update screen ("UpdateScene") of web builds: downloads the new installation package
// from LocalVariable::latestVersionUrl into "<data folder>/data/Tavrel Paplu.apk" with a
// progress text, and hands it to the platform's installer. Only a package that arrived whole
// goes to the installer: the transfer ended with a success status, its length is the one the
// version answer announced and its SHA-256 is the announced one. Anything else shows the
// failure with a retry, and the file is deleted, so a partial or foreign package is never
// offered.
// Thread safety: main thread only.
class UpdateController final : public tp::engine::Behaviour {
 public:
  static constexpr const char* kSceneName = "UpdateScene";
  static constexpr const char* kPackageFolder = "data";
  static constexpr const char* kPackageName = "Tavrel Paplu.apk";
  static constexpr const char* kUserAgent =
      "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/55.0.2883.87 Safari/537.36";
  static constexpr const char* kFailedMessage = "Update failed.\nPlease check your connection and try again.";

  explicit UpdateController(tp::engine::Services& services) : services_(services) {}

  tp::engine::Ref<tp::engine::Text> ProgressText;
  tp::engine::Ref<tp::engine::GameObject> RetryButton;

  static void Register(tp::engine::World& world, tp::engine::Services& services);

  [[nodiscard]] std::string packagePath() const;
  tp::engine::Routine downloadFromServer();
  bool installApp(const std::string& apkPath);
  void OnClickRetry();
  void OnClickCloseApp();

  // Why a finished download may not be installed ("" when it may): the transfer's result and
  // status, then the file's length and SHA-256 against the announced ones.
  [[nodiscard]] static std::string RefusalOf(const tp::engine::HttpTransfer& transfer, const std::string& path,
                                             std::int64_t expectedSize, const std::string& expectedSha256);

 protected:
  void Start() override;

 private:
  tp::engine::Services& services_;
};

}  // namespace Velmora
