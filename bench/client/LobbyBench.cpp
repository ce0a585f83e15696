// The lobby's figures against a local tp-backend (started here on a fresh database), with the
// real clock and headless services:
//   1. start to the lobby's first interactive frame (home shown with its tiles, no loading
//      indicator), whole and without the start-up screen's fixed one-second pause;
//   2. frame time with the catalogue shown (p50, p99, largest) over --frames frames, headless
//      (no drawing), then with the software renderer drawing every frame at 540 x 960;
//   3. resident memory and object count after --trips lobby/room-list round trips (a tile
//      tapped, the room list shown, back to home), against the same after a warm-up.
//
//   lobby_bench [--frames N] [--trips N]

#include "tests/e2e/ChildProcess.hpp"

#include "app/GeneralFX.hpp"
#include "art/GameArt.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "app/StartupScreen.hpp"
#include "engine/core/SteadyClock.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/HttpTransfer.hpp"
#include "engine/services/headless/HeadlessServices.hpp"
#include "engine/services/loop/ServicesFrameHook.hpp"
#include "lobby/LobbyScreens.hpp"
#include "lobby/MainSceneUiHandler.hpp"
#include "net/client/Client.hpp"
#include "services/MainScenePanels.hpp"
#include "session/LocalPlayer.hpp"

#include <boost/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The second number of statm is the resident size in pages. With 4096-byte pages each counts as 4
// KiB, so 1000 pages give 4000.
long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Counts the object itself and, by recursion, everything below it, whether active or not.
std::size_t objectCount(const tp::engine::GameObject& object) {
  std::size_t count = 1;
  for (std::size_t i = 0; i < object.childCount(); ++i) count += objectCount(object.child(i));
  return count;
}
// Sums the trees under all the world's roots, so an object left behind by a round trip shows up
// wherever it hangs.
std::size_t objectCount(const tp::engine::World& world) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < world.rootCount(); ++i) count += objectCount(world.root(i));
  return count;
}

// One request answered before going on (the bench's own set-up, not measured).
std::string call(tp::engine::HttpClient& http, tp::engine::HttpRequest request) {
  auto transfer = http.send(std::move(request));
  // No frame loop exists yet to drive the client, so this loop polls it until the transfer is
  // done. The status is not looked at; an error answer is returned as text like any other.
  while (!transfer->isDone()) {
    http.waitForActivity(0.01);
    http.poll();
  }
  return transfer->text();
}

int readPort(const fs::path& file) {
  // Opens the file anew on each attempt; a missing or empty file or a port of 0 means another try.
  // 3000 attempts with 5 ms pauses give the process at least 15 seconds before 0 reports failure.
  for (int attempt = 0; attempt < 3000; ++attempt) {
    std::ifstream in(file);
    int port = 0;
    if (in >> port && port > 0) return port;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a starting process writes it
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 3000;
  int trips = 100;
  // Steps over name and value together; names other than these two are ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--trips") == 0) trips = std::atoi(argv[i + 1]);
  }
  spdlog::set_level(spdlog::level::warn);

  // The process id keeps benches running side by side apart. Removing the folder first clears what
  // an earlier process with the same id may have left, so the backend starts on fresh data.
  const fs::path dir = fs::temp_directory_path() / ("tp-lobby-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Stays 1 until the figures are printed. The block below makes sure that the backend object is
  // gone before its folder is deleted.
  int status = 1;
  {
    // Port 0 leaves the choice of port to the backend, which reports it through the port file read
    // next.
    Corvane::test::ChildProcess backend(TP_BACKEND_PROGRAM,
                                        {"--port", "0", "--port-file", (dir / "backend.port").string(), "--data-folder",
                                         (dir / "data").string(), "--log-level", "warn", "--latest-version", "1.0.0"},
                                        (dir / "backend.log").string());
    const int port = readPort(dir / "backend.port");
    if (port == 0) {
      std::fprintf(stderr, "tp-backend did not start:\n%s\n", backend.log().c_str());
      return 1;
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(port);

    tp::engine::SteadyClock clock;
    // The services take their time from the same clock as the world below, so both agree on how
    // much time has passed.
    tp::engine::HeadlessServices headless(tp::engine::ServicesFrameHook::timeSource(clock));

    // A guest with a completed profile, signed in on this device.
    tp::engine::HttpRequest guest;
    guest.method = "POST";
    guest.url = address + "/api/Client/Login/GenerateGuestUser";
    guest.headers = {{"Content-Type", "application/json"}};
    guest.body = "{}";
    // Parsing or at() throws if the sign-in did not return the expected object, which ends the
    // bench before anything is measured.
    const auto signedIn = boost::json::parse(call(headless.http, guest)).as_object();
    const std::string userId(signedIn.at("userId").as_string());
    const std::string token(signedIn.at("token").as_string());
    tp::engine::HttpRequest profile;
    profile.method = "PUT";
    profile.url = address + "/api/Client/GameUsers/UpdateUserDetails";
    profile.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}, {"userId", userId}};
    profile.body = R"({"userId":")" + userId +
                   R"(","userName":"Bench","avatarId":1,"address":"12 Park Road, Panaji, North Goa","state":"Goa",)"
                   R"("emailId":"bench@example.com"})";
    // The answer itself is not needed, but call() returns only when it is in, so the request is
    // finished before the client starts.
    call(headless.http, profile);
    // Stored before the start-up screen is loaded, with the id and token the backend has just
    // issued.
    headless.keyValueStore.setString("_isLoggedIn", "True");
    headless.keyValueStore.setString("_userId", userId);
    headless.keyValueStore.setString("_authToken", token);
    headless.keyValueStore.flush();

    {
      // The world and all that refers to it live in this inner block, so they are destroyed before
      // the network client is reset and the backend stopped.
      tp::engine::World world(clock);
      // The same version as the backend was given as its latest.
      world.application().setVersion("1.0.0");
      world.application().setPersistentDataPath(dir.string());
      tp::engine::ServicesFrameHook hook(world.loop(), headless.services());
      tp::engine::PointerInput pointer(world);
      Velmora::StartupConfig config;
      config.backendAddress = address;
      config.useLocalIP = true;  // no master server here: the lobby's figures only
      // The first name also forms the end of the tile path used below, so the two have to change
      // together.
      for (const char* name : {"rummy_points", "rummy_pool", "rummy_deals"}) {
        Velmora::GameData art;
        art.hiddenName = name;
        art.squareIcon = "icon";
        art.roundIcon = "icon";
        config.games.push_back(art);
      }
      // The lobby as the client builds it, with every wallet and player-service panel.
      Velmora::MainSceneConfig lobby;
      lobby.panels.push_back(Velmora::MainScenePanels(headless.services(),
                                                      Velmora::WalletSettings{.paymentPageAddress = address + "/pay?"},
                                                      Velmora::ServicesSettings{.siteAddress = address + "/"}));
      Velmora::LobbyScreens::Register(world, headless.services(), std::move(lobby));
      Velmora::StartupScreen::Register(world, headless.services(), config);

      double lobbyLoadedAt = 0;  // world time (from the world's start, about the bench's)
      world.screens().onScreenLoaded.add([&](const std::string& name) {
        if (name == "MainScene") lobbyLoadedAt = world.time().unscaledTime;
      });
      // This path serves both as the sign that the catalogue has been built and as the target of
      // the taps in the round trips.
      const std::string tile =
          "Canvas/Panels/Home/Content/Rows/CategoryRow_Parent/Category_1/GameBox_Parent/Game_rummy_points";
      // The handler is tested first, so the panel is looked up and dereferenced only once the
      // lobby exists. The tile has to be there and the loading indicator closed as well, because
      // the home panel alone can be active before its games have arrived.
      auto interactive = [&] {
        auto* ui = Velmora::MainSceneUiHandler::instance();
        return ui != nullptr && world.find("Canvas/Panels/Home")->activeSelf() && world.find(tile) != nullptr &&
               !Velmora::GeneralFX::instance()->isLoadingOpen();
      };
      // Used wherever the bench waits for something: between frames it gives the network a moment,
      // so that answers can come in. The timed frames call the loop directly and leave this wait
      // out.
      auto runFrame = [&] {
        world.loop().runFrame();
        headless.http.waitForActivity(0.0005);
      };

      // 1. Start-up.
      const auto started = Clock::now();
      world.screens().load(Velmora::StartupScreen::kName);
      while (!interactive() && secondsSince(started) < 30) runFrame();
      const double startup = secondsSince(started);
      // The loop above also ends after 30 seconds, so the condition is tested again to tell
      // success from a timeout.
      if (!interactive()) {
        std::fprintf(stderr, "the lobby never became interactive\n%s\n", backend.log().c_str());
        return 1;
      }

      // 2. Frame time with the catalogue shown, without and with drawing.
      struct FrameTimes {
        std::vector<double> ms;
        // Expects sorted times and at least one of them. The position is capped at the last entry:
        // of 3000 frames, p50 is index 1500 and p99 index 2970.
        [[nodiscard]] double at(double p) const {
          return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
        }
      };
      auto timeFrames = [&] {
        FrameTimes times;
        // Reserved up front so that the list does not reallocate between the timed frames.
        times.ms.reserve(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
          const auto begin = Clock::now();
          world.loop().runFrame();
          times.ms.push_back(secondsSince(begin) * 1000.0);
        }
        // Sorting serves at() and also puts the largest time last, where the report reads it with
        // back().
        std::sort(times.ms.begin(), times.ms.end());
        return times;
      };
      // Measured before a renderer is set, so the two series differ in the drawing while showing
      // the same lobby.
      const FrameTimes headlessFrames = timeFrames();
      tp::engine::FontLibrary fonts;
      tp::art::GameArt art{fonts};
      tp::engine::SoftwareRenderer renderer{fonts, &art, 540, 960};
      world.setRenderer(&renderer);
      const FrameTimes drawnFrames = timeFrames();
      // The round trips run without drawing again, so their memory figures leave it out. It also
      // detaches the renderer, which is declared after the world and so destroyed before it.
      world.setRenderer(nullptr);

      // 3. Round trips: tap the tile, wait for the room list, back to home.
      auto* ui = Velmora::MainSceneUiHandler::instance();
      auto roundTrip = [&] {
        // The tap goes through the pointer at the tile's current position, so input handling is
        // part of the trip. The tile is looked up each time instead of keeping a pointer to it
        // across trips.
        pointer.click(world.find(tile)->transform().position());
        while (!world.find("Canvas/Panels/Rooms")->activeSelf()) runFrame();
        // Three frames with the room list open before going back, and three more at home before
        // the trip counts as done, so every trip ends in the same state.
        for (int i = 0; i < 3; ++i) runFrame();
        ui->OnClickBack();
        for (int i = 0; i < 3; ++i) runFrame();
        // Left in place, that record would grow with each trip and be counted as the lobby's
        // memory.
        headless.audio.clearEvents();  // the headless audio's record of every button sound, kept for tests
      };
      // The warm-up lets memory that is taken once, on first use, be in place before the first
      // figures, so the difference shows what repeated trips add.
      for (int i = 0; i < 10; ++i) roundTrip();
      const long rssBefore = residentKiB();
      const std::size_t objectsBefore = objectCount(world);
      for (int i = 0; i < trips; ++i) roundTrip();
      // Read at the same point of a trip as the first pair, back at home, so the numbers can be
      // compared directly.
      const long rssAfter = residentKiB();
      const std::size_t objectsAfter = objectCount(world);

      std::printf("lobby_bench (real clock, headless, local tp-backend)\n");
      std::printf(
          "  start to first interactive lobby frame: %.1f ms (%.1f ms without the start-up screen's 1 s pause)\n",
          startup * 1000.0, (startup - 1.0) * 1000.0);
      // With the lobby loaded at 1.5 seconds and interactive at 1.8, this prints 300.0 ms.
      std::printf("    of which the lobby screen (load to interactive): %.1f ms\n", (startup - lobbyLoadedAt) * 1000.0);
      std::printf("  lobby frame with the catalogue shown, %d frames: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", frames,
                  headlessFrames.at(0.5), headlessFrames.at(0.99), headlessFrames.ms.back());
      std::printf("    drawn by the software renderer at 540 x 960: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                  drawnFrames.at(0.5), drawnFrames.at(0.99), drawnFrames.ms.back());
      std::printf(
          "  %d lobby/room-list round trips after 10 warm-up: resident %ld KiB -> %ld KiB (%+ld KiB), "
          "objects %zu -> %zu\n",
          trips, rssBefore, rssAfter, rssAfter - rssBefore, objectsBefore, objectsAfter);
      status = 0;
    }
    // Comes after the world's block, when no screen is left to use the client, and while the
    // server is still running.
    Corvane::Client::reset();
    backend.stop();
  }
  // Only now has the backend stopped and its object been destroyed, so nothing of this run writes
  // to the folder any more.
  fs::remove_all(dir);
  return status;
}
