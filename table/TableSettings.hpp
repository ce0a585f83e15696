/*
 * Gathers the tunable rules of a game server in one plain struct, with a default for each. The
 * members hold the values, settingInfo gives their help texts, and the Boost description at the
 * end makes them visible to reflection. validateTable checks ranges and the relations between
 * values, and tableConfigFor copies the struct into each table's configuration. Members, help
 * texts and description are separate lists, so a new setting has to be added to all three.
 */
#pragma once
// The table rules a game server runs its tables with (defaults here, then --config, then
// flags such as --turn-seconds 5). Rooms override some of them from their catalogue data
// (TableConfig). Secrets are read from the settings file only.

#include "common/json/JsonRecord.hpp"
#include "common/settings/SettingsLoader.hpp"

#include <string>
#include <vector>

namespace tp::table {

// Durations are doubles in seconds, charges are whole points, and the house share is in basis
// points. A default-built value is complete, but changing one member can break its relation to
// another, so validateTable belongs after the last change.
struct TableSettings {
  std::string roomLogic = "table";
  // At least 3 and above alertClockSeconds: lowering this to 10 while the alert stays at 10 is
  // refused.
  double turnSeconds = 30;
  double alertClockSeconds = 10;
  // Zero is allowed and means an empty bank; a negative value is refused.
  double extraTimeSeconds = 30;
  double finishSeconds = 30;
  double declareSeconds = 30;
  double inactiveSeconds = 10;
  int maxMissedTurns = 3;
  double presenceTimeoutSeconds = 6;
  // The upper bound for a room's remove_player_time, which can shorten this but not lengthen it.
  double reconnectGraceSeconds = 60;
  // Replaced by a room's wait_time when that is a whole number above 0.
  double waitForPlayersSeconds = 20;
  double prepareSeconds = 3;
  double dealAnimationSeconds = 10;
  double resultPauseSeconds = 3;
  double nextGameSeconds = 10;
  double nextGameSecondsPool = 15;
  double closeAfterGameSeconds = 10;
  double forceCloseSeconds = 60;
  // Used for every game but pool 201, which has its own pair below. All drop and wrong-show
  // charges must lie between 0 and RummyLocalVariable::MaxPoints.
  int firstDropPoints = 20;
  int middleDropPoints = 40;
  int firstDropPoints201 = 25;
  int middleDropPoints201 = 50;
  int wrongShowPoints = 80;
  int dealChipsPerDeal = 80;
  int splitMinPoints101 = 80;
  int splitMinPoints201 = 174;
  int jodiBonusPoints = 10;
  // 1000 means 10 %: a pot of 5000 paise leaves 500 to the house. A room's house_share_bp replaces
  // it; both must lie between 0 and 10000.
  int houseShareBasisPoints = 1000;
  bool botsEnabled = true;
  // Must hold at least one name even when botsEnabled is false, because validateTable does not
  // look at that switch.
  std::vector<std::string> botNames = {"Asha", "Vikram", "Meera", "Kabir", "Nisha", "Arjun", "Tara", "Rohan"};
  int botFirstDropPoints = 70;
  // From 0 up to botThinkMaxSeconds; equal values are accepted and leave no spread.
  double botThinkMinSeconds = 1.5;
  double botThinkMaxSeconds = 4;
  // Works only together with backendServerSecret: if either is empty, the controller creates no
  // client, journal or Settler, and paid rooms become closed tables while free ones still run.
  std::string backendUrl;
  std::string backendServerSecret;
  double backendTimeoutSeconds = 5;
  // Counts the first attempt, so validateTable requires at least 1.
  int backendTries = 3;
  std::string auditLogPath = "table-audit.log";
  std::string settlementJournalPath = "table-settlement.db";
  double resyncMinSeconds = 2;

  // The first text of an entry must match the member's name exactly. It is a plain string, so the
  // compiler does not notice a misspelling or a forgotten rename.
  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"roomLogic", "", "room logic of every room: table (rummy tables) or relay (echo, for the load bench)"},
      {"turnSeconds", "", "turn clock"},
      {"alertClockSeconds", "", "seconds left when the client's alert ticks (below turnSeconds)"},
      {"extraTimeSeconds", "", "extra-time bank per player per game (points tables: per deal)"},
      {"finishSeconds", "", "time the finisher has to declare"},
      {"declareSeconds", "", "time the others have to show after a valid declaration"},
      {"inactiveSeconds", "", "\"Are you there?\" countdown after a missed turn"},
      {"maxMissedTurns", "", "consecutive timeouts before an automatic middle drop"},
      {"presenceTimeoutSeconds", "", "silence after which a member counts as away"},
      {"reconnectGraceSeconds", "", "longest away time that keeps the seat"},
      {"waitForPlayersSeconds", "", "wait for more players when the room names none"},
      {"prepareSeconds", "", "least \"Preparing Game...\" time"},
      {"dealAnimationSeconds", "", "deal start to the first clock (plus 0.5 per start card)"},
      {"resultPauseSeconds", "", "final result to the first wait clock"},
      {"nextGameSeconds", "", "pause between points deals"},
      {"nextGameSecondsPool", "", "pause between pool and deals deals"},
      {"closeAfterGameSeconds", "", "game end to the close message"},
      {"forceCloseSeconds", "", "close message to closing the table"},
      {"firstDropPoints", "", "first drop charge"},
      {"middleDropPoints", "", "middle drop charge"},
      {"firstDropPoints201", "", "first drop charge, pool 201"},
      {"middleDropPoints201", "", "middle drop charge, pool 201"},
      {"wrongShowPoints", "", "wrong declaration charge"},
      {"dealChipsPerDeal", "", "deals tables: chips per player and deal"},
      {"splitMinPoints101", "", "pool 101: least points of every remaining player for a split offer"},
      {"splitMinPoints201", "", "pool 201: the same"},
      {"jodiBonusPoints", "", "points off for an applied Jodi"},
      {"houseShareBasisPoints", "", "house share in 1/100 %"},
      {"botsEnabled", "", "computer players fill free tables"},
      {"botNames", "--bot-name", "names of computer players (repeat)"},
      {"botFirstDropPoints", "", "a computer player drops at once from this many points (0: never)"},
      {"botThinkMinSeconds", "", "shortest think time of a computer player per action"},
      {"botThinkMaxSeconds", "", "longest think time of a computer player per action"},
      {"backendUrl", "", "back end for identity and money (http://host:port)"},
      {"backendServerSecret", "", "server secret of the back end's server API (settings file only)", true},
      {"backendTimeoutSeconds", "", "per back-end call"},
      {"backendTries", "", "tries of a back-end call before it counts as unreachable"},
      {"auditLogPath", "", "append-only audit file of every deal (empty: none)"},
      {"settlementJournalPath", "", "settlement journal (SQLite)"},
      {"resyncMinSeconds", "", "at most one table update per member and period for rejected moves"},
  };

  // Empty when fine, else one line naming the bad setting.
  [[nodiscard]] std::string validateTable() const;
};
// Has to stand in the struct's own namespace, where Boost.Describe finds it by argument-dependent
// lookup. The empty parentheses say there are no base classes. A member left out still compiles
// and keeps its default, but code that walks the description does not see it.
BOOST_DESCRIBE_STRUCT(TableSettings, (),
                      (roomLogic, turnSeconds, alertClockSeconds, extraTimeSeconds, finishSeconds, declareSeconds,
                       inactiveSeconds, maxMissedTurns, presenceTimeoutSeconds, reconnectGraceSeconds,
                       waitForPlayersSeconds, prepareSeconds, dealAnimationSeconds, resultPauseSeconds, nextGameSeconds,
                       nextGameSecondsPool, closeAfterGameSeconds, forceCloseSeconds, firstDropPoints, middleDropPoints,
                       firstDropPoints201, middleDropPoints201, wrongShowPoints, dealChipsPerDeal, splitMinPoints101,
                       splitMinPoints201, jodiBonusPoints, houseShareBasisPoints, botsEnabled, botNames,
                       botFirstDropPoints, botThinkMinSeconds, botThinkMaxSeconds, backendUrl, backendServerSecret,
                       backendTimeoutSeconds, backendTries, auditLogPath, settlementJournalPath, resyncMinSeconds))

}  // namespace tp::table
