// The fuzz target's script run over many seeded random byte strings, so every build checks
// what the fuzzer checks: no crash, every card in one place, refused moves change nothing.

#include "fuzz/table/TableScript.hpp"

#include <gtest/gtest.h>

#include <random>

namespace tp::table::test {
namespace {

TEST(TableScriptTest, RandomScriptsKeepTheTableWhole) {
  std::mt19937 bytes(20261224);  // test input only, not the table's randomness
  for (int run = 0; run < 200; ++run) {
    std::vector<std::uint8_t> script(64 + bytes() % 2000);
    for (auto& b : script) b = static_cast<std::uint8_t>(bytes());
    // Mostly moves and short waits, so deals get far.
    for (std::size_t i = 5; i < script.size(); i += 7) {
      if (script[i] % 12 == 0) script[i] = static_cast<std::uint8_t>(script[i] + 1);
    }
    const std::string broken = fuzz::runTableScript(script.data(), script.size());
    ASSERT_EQ(broken, "") << "run " << run;
  }
}

}  // namespace
}  // namespace tp::table::test
