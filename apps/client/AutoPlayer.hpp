#pragma once
// tp-client --autoplay: the client plays by itself through its own screens, as a person would
// with taps and drags on the engine's pointer input. On the login screen it taps "Play as
// Guest" (a signed-in profile goes straight to the lobby); a new guest fills in the profile
// the lobby asks for (a name, an address and an e-mail address) and saves it; it taps the points
// game's tile and, in the room list, the play button of a free room for the wanted number of
// players; at the table the table library's `TableScreenPlayer` plays (it picks from the closed
// deck, groups its melds, drags the card the hand optimizer names to the open pile, or to the
// finish slot when the rest scores 0 and confirms the show, and declares its best grouping when
// another player shows). At each
// deal's result, as the table screen receives it, it prints one line
//   result: winner=<name> points: <name>=<points>, <name>=<points>, ... me=<its own name>
// and after the last deal quits with exit code 0. When the run cannot go on it prints
//   result: unfinished (<reason>)
// and quits with exit code 1. The program gives the whole run its time limit.
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Vec2.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tp::engine {
class KeyInput;
class PointerInput;
class World;
}  // namespace tp::engine
namespace Velmora::Rummy {
class MultiplayeScenetable;
class MultiplayerSceneManager;
}  // namespace Velmora::Rummy

namespace Velmora::apps {

class AutoPlayer final : public tp::engine::Behaviour {
 public:
  struct Options {
    int maxPlayers = 2;  // seats of the free room to choose; computer players fill the others
    int deals = 1;       // deals to play at the table before quitting
  };

  // Where the run ends up: the line printed last and the program's exit code.
  struct Outcome {
    std::string line;
    int exitCode = 1;
    int dealsPlayed = 0;
  };

  AutoPlayer(Options options, Outcome& outcome, tp::engine::PointerInput& pointer, tp::engine::KeyInput& keys)
      : options_(options), outcome_(outcome), pointer_(pointer), keys_(keys) {}

  // Adds the player on an object that lives across every screen. `outcome`, `pointer` and
  // `keys` must outlive the world.
  static void Add(tp::engine::World& world, Options options, Outcome& outcome, tp::engine::PointerInput& pointer,
                  tp::engine::KeyInput& keys);

 protected:
  void Start() override;

 private:
  tp::engine::Routine Run();
  tp::engine::Routine SignIn();
  tp::engine::Routine CompleteProfile();
  tp::engine::Routine OpenFreeTable();

  [[nodiscard]] bool shown(std::string_view path) const;
  [[nodiscard]] Rummy::MultiplayeScenetable* table() const;
  [[nodiscard]] Rummy::MultiplayerSceneManager* manager() const;
  [[nodiscard]] tp::engine::Vec2 centreOf(std::string_view path) const;
  void tap(tp::engine::Vec2 at);
  void typeInto(std::string_view path, std::string_view text);
  void listenForResults();
  void onResult(const std::string& resultText);
  void end(std::string line, int exitCode);

  Options options_;
  Outcome& outcome_;
  tp::engine::PointerInput& pointer_;
  tp::engine::KeyInput& keys_;
  bool ended_ = false;
};

}  // namespace Velmora::apps
