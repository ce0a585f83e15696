#pragma once
// The platform a client build runs on, as far as the local-address rules care: Android and
// the Windows development environment resolve the device's own host name; iOS and the macOS
// development environment walk the Wi-Fi and Ethernet interfaces; others have no address.

namespace Corvane {

enum class DevicePlatform { Android, WindowsEditor, IOS, MacEditor, Other };

// The platform this program was built for.
constexpr DevicePlatform buildPlatform() {
#if defined(__ANDROID__)
  return DevicePlatform::Android;
#elif defined(_WIN32)
  return DevicePlatform::WindowsEditor;
#elif defined(__APPLE__)
  return DevicePlatform::MacEditor;
#else
  return DevicePlatform::Other;
#endif
}

}  // namespace Corvane
