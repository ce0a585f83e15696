// tp-hand: reads one hand as JSON a line and prints what the card rules make of it.

#include "apps/hand_tool/HandTool.hpp"

#include "common/settings/SettingsLoader.hpp"

#include <iostream>
#include <string>

namespace {

// The command line's settings, which hold for the whole run; a line of input can override optimize
// but not decks.
struct HandToolSettings {
  bool optimize = false;
  int decks = 2;

  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"optimize", "", "also find the grouping with the fewest points (a line's \"optimize\" key overrides it)"},
      {"decks", "", "decks the table deals from (1 to 4); a hand with more copies of a card is refused"},
  };

  // Returns an empty string when the settings hold. Both ends are allowed: 1 and 4 pass, 0 and 5
  // are refused.
  [[nodiscard]] std::string validate() const {
    if (decks < 1 || decks > 4) return "decks: " + std::to_string(decks) + " is not 1 to 4";
    return {};
  }
};
BOOST_DESCRIBE_STRUCT(HandToolSettings, (), (optimize, decks))

constexpr const char* kAbout =
    "Reads hands from standard input, one JSON object a line:\n"
    "  {\"hand\": [\"AH\",\"2H\",...], \"groups\": [[\"AH\",\"2H\",\"3H\"], ...], \"jokerCards\": [\"JJ\",\"9C\"],\n"
    "   \"papluCards\": [], \"folded\": false, \"foldedPoints\": 0, \"optimize\": true}\n"
    "Card codes are a rank (A 2-9 T J Q K) and a suit (H D C S), or JJ for the printed joker.\n"
    "\"groups\" is optional (without it the hand is sorted by suit); it must hold exactly the\n"
    "hand's cards. \"hand\" may be left out when \"groups\" is given. Every other key is optional.\n"
    "A hand holds 13 cards (14 with the card just drawn) and no card more often than the decks do.\n"
    "For each line it prints one JSON object: {\"line\":N, \"groups\":[{\"cards\":[...],\"code\":C,\n"
    "\"label\":\"Valid\"}, ...], \"total\":T, \"best\":null} where best, when asked, holds the\n"
    "fewest-points grouping and its points, and for 14 cards the card to discard with the\n"
    "grouping and points of the other 13. A bad line (an empty one too) prints\n"
    "{\"line\":N, \"error\":\"...\"} and the tool goes on: one answer line per input line; the exit\n"
    "code is 1 when any line was refused.";

}  // namespace

int main(int argc, char** argv) {
  auto loaded = tp::settings::load<HandToolSettings>("tp-hand", kAbout, argc, argv);
  // No settings means there is nothing to run: help comes with exit code 0 and goes to standard
  // output, an error goes to standard error.
  if (!loaded.settings) {
    (loaded.exitCode == 0 ? std::cout : std::cerr) << loaded.message << "\n";
    return loaded.exitCode;
  }
  // One tool serves all lines, so the optimizer's scratch memory is reused from line to line.
  Velmora::Rummy::HandTool tool(loaded.settings->optimize, loaded.settings->decks);
  std::string line;
  int number = 0;
  bool allGood = true;
  while (std::getline(std::cin, line)) {
    // Counts refused and blank lines too, starting at 1, so the number in an answer matches the
    // line in the input.
    ++number;
    bool ok = true;
    std::cout << tool.answer(line, number, ok) << "\n";
    // Sends each answer out at once, so a program that talks to the tool through pipes can wait
    // for it before it writes the next hand.
    std::cout.flush();
    // Once false it stays false: a single refused line makes the exit code 1, however many good
    // ones follow. Input without any lines exits with 0.
    allGood = allGood && ok;
  }
  return allGood ? 0 : 1;
}
