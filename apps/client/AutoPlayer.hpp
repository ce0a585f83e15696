#pragma once
// tp-client --autoplay: the client plays one deal by itself. It signs in as a guest through the
// back-end client (unless the stored profile is signed in already), opens the master-server
// session of the application controller, finds a free points table, and plays every turn with
// the hand optimizer choosing: it takes the open card only when that lowers its points, discards
// the card the optimizer names, shows when its hand scores 0, and declares its best grouping
// when another player shows. At the deal's result it prints one line
//   result: winner=<name> points: <name>=<points>, <name>=<points>, ... me=<its own name>
// and quits with exit code 0; when something fails it prints
//   result: unfinished (<reason>)
// and quits with exit code 1. The program gives the whole run its time limit.
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/DealJokers.hpp"
#include "rummy/rules/HandOptimizer.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {
class Room;
}
namespace tp::engine {
class World;
}

namespace Velmora::apps {

class AutoPlayer final : public tp::engine::Behaviour {
 public:
  struct Options {
    int maxPlayers = 2;  // seats at the table; computer players fill the others
  };

  // Where the run ends up: the line printed and the program's exit code.
  struct Outcome {
    std::string line;
    int exitCode = 1;
  };

  AutoPlayer(Options options, Outcome& outcome) : options_(options), outcome_(outcome) {}

  // Registers the screens the start-up flow opens next ("LoginScene" for a new profile,
  // "MainScene" for a signed-in one), both running the auto player.
  static void Register(tp::engine::World& world, Options options, Outcome& outcome);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  tp::engine::Routine Run();
  tp::engine::Routine KeepAlive();
  void listen();
  void onMessage(const std::string& type, const std::string& text);
  void adoptTable(const std::string& text, bool update);
  void takeTurn();
  void afterDraw(const std::string& drawn);
  void declare();
  void report(const std::string& resultText);
  void end(std::string line, int exitCode);

  Options options_;
  Outcome& outcome_;
  std::shared_ptr<Corvane::Room> room_;
  std::string me_;
  Rummy::CardGroups groups_;  // my hand as grouped
  std::vector<std::string> openPile_;
  Rummy::DealJokers jokers_;
  Rummy::HandOptimizer optimizer_;
  bool drawing_ = false;
  bool shown_ = false;
  bool declared_ = false;
  bool ended_ = false;
  std::uint64_t roomJoinedListener_ = 0;
};

}  // namespace Velmora::apps
