// tp-hand: reads one hand as JSON a line and prints what the card rules make of it.

#include "apps/hand_tool/HandTool.hpp"

#include "common/settings/SettingsLoader.hpp"

#include <iostream>
#include <string>

namespace {

struct HandToolSettings {
  bool optimize = false;

  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"optimize", "", "also find the grouping with the fewest points (a line's \"optimize\" key overrides it)"},
  };
};
BOOST_DESCRIBE_STRUCT(HandToolSettings, (), (optimize))

constexpr const char* kAbout =
    "Reads hands from standard input, one JSON object a line:\n"
    "  {\"hand\": [\"AH\",\"2H\",...], \"groups\": [[\"AH\",\"2H\",\"3H\"], ...], \"jokerCards\": [\"JJ\",\"9C\"],\n"
    "   \"papluCards\": [], \"folded\": false, \"foldedPoints\": 0, \"optimize\": true}\n"
    "Card codes are a rank (A 2-9 T J Q K) and a suit (H D C S), or JJ for the printed joker.\n"
    "\"groups\" is optional (without it the hand is sorted by suit); it must hold exactly the\n"
    "hand's cards. \"hand\" may be left out when \"groups\" is given. Every other key is optional.\n"
    "For each line it prints one JSON object: {\"line\":N, \"groups\":[{\"cards\":[...],\"code\":C,\n"
    "\"label\":\"Valid\"}, ...], \"total\":T, \"best\":null} where best, when asked, holds the\n"
    "fewest-points grouping and its points, and for 14 cards the card to discard with the\n"
    "grouping and points of the other 13. A bad line prints {\"line\":N, \"error\":\"...\"} and\n"
    "the tool goes on; the exit code is 1 when any line was refused.";

}  // namespace

int main(int argc, char** argv) {
  auto loaded = tp::settings::load<HandToolSettings>("tp-hand", kAbout, argc, argv);
  if (!loaded.settings) {
    (loaded.exitCode == 0 ? std::cout : std::cerr) << loaded.message << "\n";
    return loaded.exitCode;
  }
  Velmora::Rummy::HandTool tool(loaded.settings->optimize);
  std::string line;
  int number = 0;
  bool allGood = true;
  while (std::getline(std::cin, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    bool ok = true;
    std::cout << tool.answer(line, number, ok) << "\n";
    std::cout.flush();
    allGood = allGood && ok;
  }
  return allGood ? 0 : 1;
}
