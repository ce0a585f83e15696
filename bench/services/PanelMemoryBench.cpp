// Memory of the lobby's wallet and player service panels opened and closed in turn: the resident
// set and the object count after a warm-up of 20 rounds and then every 50 rounds up to 200 (each
// round shows all 16 panels by the lobby's switches, every fetch answered by a loopback back
// end). Flat figures after the warm-up mean nothing a panel makes outlives its showing.
//
//   services_panel_memory_bench [--rounds N]

#include "tests/services/LobbyPanelsFixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <spdlog/spdlog.h>

namespace Velmora::test {
namespace {

int rounds = 200;

// Resident set in KiB, from the kernel's view of this process.
long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * 4;  // 4 KiB pages
}

class PanelMemoryBench : public LobbyPanelsTest {};

TEST_F(PanelMemoryBench, ResidentSetAcrossRounds) {
  scriptEveryFetch();
  openLobby();
  constexpr int kWarmUp = 20;
  long baseline = 0;
  std::size_t baseObjects = 0;
  std::printf("%8s %12s %12s %10s\n", "round", "rss_kib", "growth_kib", "objects");
  for (int round = 1; round <= rounds; ++round) {
    ASSERT_TRUE(cycleEveryPanel()) << "round " << round;
    server.clearRequests();  // the loopback back end's record of requests is not the client's memory
    if (round == kWarmUp) {
      baseline = residentKiB();
      baseObjects = objectCount();
      std::printf("%8d %12ld %12d %10zu\n", round, baseline, 0, baseObjects);
    } else if (round > kWarmUp && (round % 50 == 0 || round == rounds)) {
      const long now = residentKiB();
      std::printf("%8d %12ld %12ld %10zu\n", round, now, now - baseline, objectCount());
    }
  }
  std::printf("objects after warm-up %zu, at the end %zu\n", baseObjects, objectCount());
}

}  // namespace
}  // namespace Velmora::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) Velmora::test::rounds = std::max(21, std::atoi(argv[i + 1]));
  }
  spdlog::set_level(spdlog::level::warn);  // the client's request log would drown the table
  return RUN_ALL_TESTS();
}
