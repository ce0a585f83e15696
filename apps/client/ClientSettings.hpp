/*
 * Holds the values that steer one run of the client and describes them to the settings loader. The
 * run in main.cpp loads them once, prints the loader's message and leaves when no settings come
 * back, and otherwise reads them as constants. A setting appears as a member with its default, as
 * an entry in the table of help texts and as a name in the reflection list at the end, so adding
 * or renaming one means keeping these in step.
 */
#pragma once
// The client's per-build settings: defaults here, then the --config file, then flags.

#include "common/json/JsonRecord.hpp"
#include "common/settings/SettingsLoader.hpp"

#include <string>

namespace Velmora::apps {

struct ClientSettings {
  std::string backendAddress = "http://127.0.0.1:8080";
  bool isPlayStoreBuild = false;
  bool ignoreAPI = false;
  bool useLocalBundle = false;
  bool useLocalIP = false;
  std::string masterServerIp = "127.0.0.1";
  int masterServerPort = 31000;
  bool tls = false;
  // This and tlsHostName are passed on only when tls is true.
  std::string tlsCaFile;
  std::string tlsHostName;
  std::string dataFolder;
  std::string version = "1.0.0";
  // Compared with the world's unscaled time after each frame; the test asks for a value above 0,
  // which is how 0 turns the limit off.
  double quitAfterSeconds = 0;
  // At debug or trace the networking layer also logs a line for every frame sent and received.
  std::string logLevel = "info";
  // 1048580 bytes. The value must be at least the largest frame length plus 4; a negative one
  // counts as 0 in that check and is refused.
  int maxSendQueueBytes = 1024 * 1024 + 4;
  bool window = false;
  bool softwareRenderer = false;
  // Width and height must each be 200 to 8192, even when headless, where the screen is 1080 by
  // 1920 instead.
  int windowWidth = 540;
  int windowHeight = 960;
  std::string fontFolder = "/usr/share/fonts/truetype/dejavu";
  bool autoplay = false;
  int autoplayPlayers = 2;
  int autoplayDeals = 1;
  // One limit for the whole run, sign-in included, not for each deal: with 100 deals, 300 seconds
  // leaves under 3 seconds a deal.
  double autoplaySeconds = 300;
  std::string paymentPageAddress;  // "" : <backendAddress>/pay?
  std::string siteAddress;         // "" : <backendAddress>/
  std::string supportChatLink = "https://wa.me/910000000000";
  std::string howToPlayVideo;  // "" : <backendAddress>/downloads/how-to-play.mp4
  // The figures per deal follow the count kept by autoplay, so without autoplay the file has none
  // of those lines.
  std::string frameReport;     // "" : none

  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"backendAddress", "", "scheme and host of the back end, e.g. http://127.0.0.1:8080"},
      {"isPlayStoreBuild", "", "a store build (never blocked by the version check) instead of a web build"},
      {"ignoreAPI", "--ignore-api", "debugging: every back-end request fails at once"},
      {"useLocalBundle", "", "open room lists without looking up the game's bundle"},
      {"useLocalIP", "--use-local-ip", "keep the configured master-server address instead of the back end's"},
      {"masterServerIp", "", "master-server address"},
      {"masterServerPort", "", "master-server port"},
      {"tls", "--tls", "connect to the master and game servers over TLS (UDP stays unencrypted)"},
      {"tlsCaFile", "",
       "tls: PEM file of the CA certificates the servers' certificates must chain to (default: the system's)"},
      {"tlsHostName", "",
       "tls: the name the servers' certificates must carry (default: the address each one is reached at)"},
      {"dataFolder", "", "folder of the stored profile (default: the user's data folder)"},
      {"version", "", "the app's version string, compared with the back end's latest"},
      {"quitAfterSeconds", "", "quit by itself after this many seconds (0: run until stopped)"},
      {"logLevel", "", "trace, debug, info, warn, error, critical or off"},
      {"maxSendQueueBytes", "",
       "a server connection whose unsent data passes this is dropped and reconnected; one with this many bytes "
       "of received frames waiting for the main thread stops reading until half are taken"},
      {"window", "--window", "show the game in a desktop window (default: headless)"},
      {"softwareRenderer", "--software-renderer",
       "window: draw with SDL's software renderer even where hardware is present"},
      {"windowWidth", "", "window: width in screen points"},
      {"windowHeight", "", "window: height in screen points"},
      {"fontFolder", "", "window: folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf"},
      {"autoplay", "--autoplay",
       "sign in as a guest, play one deal of a free points table by itself through the screens, print its result line"},
      {"autoplayPlayers", "", "autoplay: seats of the free room to join (2 to 6; computer players fill the others)"},
      {"autoplayDeals", "", "autoplay: deals to play at the table before quitting (1 to 100)"},
      {"autoplaySeconds", "", "autoplay: give up (exit 1) when the deal has not ended after this many seconds"},
      {"paymentPageAddress", "", "the deposit payment page, ending with '?' (default: <backendAddress>/pay?)"},
      {"siteAddress", "", "the product's web site for support and legal pages (default: <backendAddress>/)"},
      {"supportChatLink", "", "the withdrawal panel's support chat: a messaging-app link to the support number"},
      {"howToPlayVideo", "", "the room list's how-to-play video (default: <backendAddress>/downloads/how-to-play.mp4)"},
      {"frameReport", "",
       "write frame figures to this file at exit: first lobby frame, frame times while a deal is dealt out, memory "
       "after each deal"},
  };

  // Returns an empty string when all checks pass, else a message for the first one that fails. The
  // body is in main.cpp.
  [[nodiscard]] std::string validate() const;
};
// Reflection sees just the members listed here; the empty parentheses say that the struct has no
// bases. It has to follow the complete struct, in the same namespace.
BOOST_DESCRIBE_STRUCT(ClientSettings, (),
                      (backendAddress, isPlayStoreBuild, ignoreAPI, useLocalBundle, useLocalIP, masterServerIp,
                       masterServerPort, tls, tlsCaFile, tlsHostName, dataFolder, version, quitAfterSeconds, logLevel,
                       maxSendQueueBytes, window, softwareRenderer, windowWidth, windowHeight, fontFolder, autoplay,
                       autoplayPlayers, autoplayDeals, autoplaySeconds, paymentPageAddress, siteAddress,
                       supportChatLink, howToPlayVideo, frameReport))

}  // namespace Velmora::apps
