/*
 * Turns a byte string into one scripted game and returns the first broken rule as text. The
 * leading bytes choose the settings and the shuffle seed; after that each step spends one byte on
 * sender and action, then further bytes as the action needs them. ScriptRoom is the table's output
 * side and holds the roster, while ByteReader supplies the choices. Time comes from a virtual
 * clock and chance from SeededRandom, so a failing input can be replayed from its bytes alone.
 */
#pragma once
// Plays arbitrary bytes as a script against one table: each step is a message from a member
// (or a stranger) built from the bytes (moves with cards from the sender's hand or made up,
// raw texts, leaving, returning) or a stretch of virtual time. After every step each of the
// 106 cards must be in exactly one place, and a refused or dropped message must have changed
// nothing. The fuzz target and a unit test share it.
// Thread safety: each call builds its own table.

#include "table/Table.hpp"

#include "fuzz/table/SeededRandom.hpp"

#include "common/json/JsonRecord.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/SortCards.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tp::table::fuzz {

// The table's view of its room. Outgoing messages are only counted, and their content is dropped.
class ScriptRoom final : public TableOutput {
 public:
  const std::vector<std::string>& members() const override { return roster; }
  void sendTo(const std::string&, const std::string&) override { ++messages; }
  void sendToAll(const std::string&) override { messages += roster.size(); }
  void sendToAllExcept(const std::string& except, const std::string&) override {
    // A name that is not in the roster counts zero times, so everyone is counted as reached; with
    // alice and bob present and alice excepted, one message is added.
    messages += roster.size() - static_cast<std::size_t>(std::count(roster.begin(), roster.end(), except));
  }
  void removeMember(const std::string& member) override {
    // The roster shrinks before the table hears of it, so a members() call made from inside
    // memberLeft no longer lists the player.
    std::erase(roster, member);
    if (table != nullptr) table->memberLeft(member);
  }
  void setOpen(bool) override {}
  void destroyRoom() override { destroyed = true; }

  std::vector<std::string> roster;
  std::size_t messages = 0;
  bool destroyed = false;
  // Stays null until the Table exists, because the Table's constructor already needs the room.
  Table* table = nullptr;
};

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool more() const { return at_ < size_; }
  // Past the end this yields 0 and does not advance, so a script cut off in mid-step still
  // completes that step with zeros.
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  std::string text(std::size_t most) {
    // The first byte sets the length: with `most` at 6, a byte of 9 asks for 9 % 7 = 2 characters.
    const std::size_t n = std::min<std::size_t>(next() % (most + 1), size_ - at_);
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Empty when every step kept the invariants, else what broke.
inline std::string runTableScript(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  static const char* const kGames[] = {"points", "pool", "deals"};
  TableSettings settings;
  // Times are kept short so that a few time steps can carry the script through turns, results and
  // the next game.
  settings.turnSeconds = 4;
  settings.alertClockSeconds = 1;
  settings.extraTimeSeconds = in.next() % 3;
  settings.finishSeconds = 3;
  settings.declareSeconds = 3;
  settings.waitForPlayersSeconds = 1;
  settings.prepareSeconds = 0.5;
  settings.dealAnimationSeconds = 0.5;
  settings.resultPauseSeconds = 0.5;
  settings.nextGameSeconds = 1;
  settings.nextGameSecondsPool = 1;
  settings.botThinkMinSeconds = 0.1;
  settings.botThinkMaxSeconds = 0.5;
  settings.auditLogPath = "";
  // A braced list is evaluated left to right, so the bytes are used in the order game type, player
  // limit, jodi. A player-limit byte of 5 gives 2 + 5 % 3 = 4. Reordering the entries changes what
  // a stored corpus input means.
  std::map<std::string, std::string> parameters{{"game_type", kGames[in.next() % 3]},
                                                {"max_players", std::to_string(2 + in.next() % 3)},
                                                {"jodi", in.next() % 2 ? "1" : "0"},
                                                {"remove_player_time", "60"}};
  auto config = tableConfigFor(settings, parameters);
  // The values above are chosen from fixed choices, so a refusal here is reported as a failure and
  // not skipped as bad input.
  if (!config) return "the script's room data is refused";
  // Locals are destroyed in reverse order, so the table goes before the room, random source and
  // loop that were passed to it.
  tp::engine::VirtualClock clock;
  tp::engine::FrameLoop loop{clock};
  loop.setTargetFrameRate(20);
  tp::engine::VirtualRunner runner{loop, clock};
  SeededRandom random(in.next());
  ScriptRoom room;
  Table table(*config, "F1", room, loop, random, nullptr);
  // Must be set before anyone joins, or a removal during a join would change the roster without
  // telling the table.
  room.table = &table;
  const std::string people[] = {"alice", "bob"};
  for (const auto& id : people) {
    room.roster.push_back(id);
    table.memberJoined(id);
  }
  // Used by position: case 11 draws from the first 8 entries, case 8 from entries 8 to 11, and
  // case 7 from all 15. Adding or moving an entry means adjusting those numbers.
  static const char* const kTypes[] = {"draw_card",   "drop_card",     "finish_cards",     "update_card_group",
                                       "fold_player", "declare_cards", "apply_jodi",       "split_reward",
                                       "table_info",  "board_update",  "player_connected", "update_player_info",
                                       "player_left", "gameover",      "unknown_type"};
  int steps = 0;
  // The count rises before the comparison, so at most 3999 steps run and the first is step 1.
  while (in.more() && ++steps < 4000 && !room.destroyed) {
    const std::uint8_t op = in.next();
    // The top bit picks the sender and op % 12 the action: 0x81 is 129, so bob acts with case 9.
    const std::string& sender = (op & 0x80) ? people[1] : people[0];
    // A copy taken before the message, so cards and groups are built from what the sender holds at
    // this point.
    const auto hand = table.handOf(sender);
    auto card = [&]() -> std::string {
      const std::uint8_t pick = in.next();
      // Bytes below 200 pick a held card, such as 30 % 13 = 4 in a hand of 13. Higher bytes, or an
      // empty hand, fall through to the fixed list.
      if (!hand.empty() && pick < 200) return hand[pick % hand.size()];
      static const char* const kOdd[] = {"ZZ", "JJ", "AS", "", "1H", "KH"};
      return kOdd[pick % 6];
    };
    // Four shapes: the sorted hand, the hand as one group, the same group without its last card,
    // and raw text. An empty hand must not reach `hand.end() - 1`, so it gets raw text instead.
    auto groups = [&]() -> std::string {
      const std::uint8_t how = in.next() % 4;
      if (how == 0) return Velmora::Rummy::convertLLtoString(Velmora::Rummy::SortCards(hand));
      if (how == 1) return Velmora::Rummy::convertLLtoString({hand});
      if (how == 2 && !hand.empty()) return Velmora::Rummy::convertLLtoString({{hand.begin(), hand.end() - 1}});
      return in.text(40);
    };
    std::string type;
    std::string text;
    switch (op % 12) {
      case 0:
        // Gives 0 to 7.875 in steps of 0.125; a byte of 20 gives 2.5. The type stays empty, so no
        // message is sent, but the card check below still runs.
        runner.advance((in.next() % 64) / 8.0);
        break;
      case 1:
        type = "draw_card";
        text = std::string(R"({"type":"draw_card","playerId":")") + sender + R"(","isDrawFromDeck":)" +
               ((in.next() & 1) ? "true" : "false") + R"(,"cardGroups":)" + json::toJson(groups()) + "}";
        break;
      case 2:
      case 3:
        type = op % 12 == 2 ? "drop_card" : "finish_cards";
        text = R"({"type":")" + type + R"(","playerId":")" + sender + R"(","Cardname":)" + json::toJson(card()) +
               R"(,"cardpos":)" + json::toJson(in.text(6)) + R"(,"cardGroups":)" + json::toJson(groups()) + "}";
        break;
      case 4:
        type = "fold_player";
        text = R"({"type":"fold_player","playerId":")" + sender + R"("})";
        break;
      case 5:
      case 6:
        type = op % 12 == 5 ? "declare_cards" : "update_card_group";
        text =
            R"({"type":")" + type + R"(","playerId":")" + sender + R"(","cardGroups":)" + json::toJson(groups()) + "}";
        break;
      case 7:
        // Type and body are drawn separately, so they need not agree and the body need not be
        // JSON.
        type = kTypes[in.next() % 15];
        text = in.text(120);
        break;
      case 8:
        type = kTypes[8 + in.next() % 4];
        text = R"({"type":")" + type + R"(","playerId":")" + sender + R"(","PlayerID":")" + sender + R"("})";
        break;
      case 9:
        type = (in.next() & 1) ? "apply_jodi" : "split_reward";
        text = R"({"type":")" + type + R"(","playerId":")" + sender + R"("})";
        break;
      case 10:
        if (in.next() & 1) {
          type = "player_left";
          text = R"({"type":"player_left","playerId":")" + sender + R"("})";
        } else if (std::find(room.roster.begin(), room.roster.end(), sender) != room.roster.end()) {
          table.memberRejoined(sender);
        }
        break;
      case 11:
        type = kTypes[in.next() % 8];
        // The body names a player other than the sender, which tests whose identity a move is
        // played under.
        text = R"({"type":")" + type + R"(","playerId":"bot-1","Cardname":"AS"})";
        break;
    }
    if (!type.empty()) {
      const auto phaseBefore = table.phase();
      const std::string before = table.stateText();
      // Bit 0x40 matters only in case 11: op 71 comes from mallory, who never joined, while op 11
      // comes from alice.
      const std::string from = op % 12 == 11 && (op & 0x40) ? std::string("mallory") : sender;
      const Table::Outcome outcome = table.receive(from, type, text);
      // Anything but Accepted must leave stateText() as it was. A message that arrives in the
      // Waiting phase is exempt from this comparison.
      if (outcome != Table::Outcome::Accepted && phaseBefore != Table::Phase::Waiting && table.stateText() != before)
        return "a refused " + type + " changed the table:\n" + before + "---\n" + table.stateText() + "\n" + text;
    }
    // Runs after time steps and accepted moves as well, so the step number points at the first
    // step that misplaced a card.
    if (std::string broken = table.cardCheck(); !broken.empty()) return broken + " after step " + std::to_string(steps);
  }
  return {};
}

}  // namespace tp::table::fuzz
