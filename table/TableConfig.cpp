/*
 * Turns the server's settings and a room's text parameters into the rules of one table, and does
 * the money arithmetic in whole paise. tableConfigFor starts from the settings, lays the room's
 * parameters over them and stops at the first one it refuses; the TableConfig getters then pick
 * the values that fit the game type. validateTable checks the settings themselves, a check
 * tableConfigFor does not repeat. Amounts are read by parseRupees, divided by houseShare and
 * shareOut and written by formatPaise, all in integers, so no floating-point rounding touches
 * them.
 */
#include "table/TableConfig.hpp"

#include "rummy/rules/RummyLocalVariable.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tp::table {
namespace {

// Accepts a whole decimal number and nothing around it: "-5" gives -5, while "", "5s", " 5", "+5"
// and a number too large for long long give nothing.
std::optional<long long> strictInteger(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use and still reports success, so "5s" is
  // caught only by comparing the stop position with the end.
  if (text.empty() || ec != std::errc{} || at != end) return std::nullopt;
  return value;
}

}  // namespace

// Checks run in order and the first failure is returned, so a settings file with several mistakes
// shows them one at a time.
std::string TableSettings::validateTable() const {
  if (roomLogic != "table" && roomLogic != "relay") return "roomLogic: must be table or relay";
  if (turnSeconds < 3) return "turnSeconds: must be at least 3";
  // Strictly below: an alert clock equal to the turn clock is refused as well.
  if (alertClockSeconds >= turnSeconds) return "alertClockSeconds: must be below turnSeconds";
  if (extraTimeSeconds < 0) return "extraTimeSeconds: must not be negative";
  if (maxMissedTurns < 1) return "maxMissedTurns: must be at least 1";
  if (botThinkMinSeconds < 0 || botThinkMaxSeconds < botThinkMinSeconds)
    return "botThinkMaxSeconds: must not be below botThinkMinSeconds (both at least 0)";
  if (houseShareBasisPoints < 0 || houseShareBasisPoints > 10000)
    return "houseShareBasisPoints: must be between 0 and 10000";
  // A points deal holds the full count from each player: no penalty may cost more than that.
  const std::pair<int, const char*> penalties[] = {{firstDropPoints, "firstDropPoints"},
                                                   {middleDropPoints, "middleDropPoints"},
                                                   {firstDropPoints201, "firstDropPoints201"},
                                                   {middleDropPoints201, "middleDropPoints201"},
                                                   {wrongShowPoints, "wrongShowPoints"}};
  for (const auto& [points, name] : penalties) {
    if (points < 0 || points > Velmora::Rummy::RummyLocalVariable::MaxPoints)
      return std::string(name) + ": must be between 0 and " +
             std::to_string(Velmora::Rummy::RummyLocalVariable::MaxPoints);
  }
  if (jodiBonusPoints < 0) return "jodiBonusPoints: must not be negative";
  if (botNames.empty()) return "botNames: needs at least one name";
  if (backendTries < 1) return "backendTries: must be at least 1";
  for (double s : {finishSeconds, declareSeconds, inactiveSeconds, presenceTimeoutSeconds, reconnectGraceSeconds,
                   waitForPlayersSeconds, prepareSeconds, dealAnimationSeconds, resultPauseSeconds, nextGameSeconds,
                   nextGameSecondsPool, closeAfterGameSeconds, forceCloseSeconds, resyncMinSeconds}) {
    // Written as a negated comparison so that NaN, for which every ordered comparison is false, is
    // refused along with negative values.
    if (!(s >= 0)) return "a seconds setting is negative: every seconds setting must be at least 0";
  }
  return {};
}

// Works on the digits alone, never through a double. "12.5" splits into "12" and "5", the fraction
// is padded to "50", and the result is 12 * 100 + 50 = 1250 paise. A sign, a space or a second dot
// fails the digit or length checks.
std::optional<std::int64_t> parseRupees(const std::string& text) {
  const auto dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  // Both sides of a dot need digits, so ".5" and "5." are refused; a third decimal is refused
  // rather than rounded.
  if (whole.empty() || fraction.size() > 2 || (dot != std::string::npos && fraction.empty())) return std::nullopt;
  if (!std::all_of(whole.begin(), whole.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (!std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // Twelve digits, leading zeros included, keep both stoll and the multiplication by 100 far
  // inside 64 bits, so neither can overflow or throw.
  if (whole.size() > 12) return std::nullopt;
  // Pads on the right, because "5" after the dot means 50 paise; without a dot the fraction
  // becomes "00".
  fraction.resize(2, '0');
  return std::stoll(whole) * 100 + std::stoll(fraction);
}

std::string formatPaise(std::int64_t paise) {
  const bool negative = paise < 0;
  // Adding 1 before negating keeps the smallest 64-bit value from overflowing. For -1250 this is
  // 1249 + 1 = 1250, printed as "-12.50".
  const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-(paise + 1)) + 1 : paise;
  std::string cents = std::to_string(magnitude % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  // The sign is written separately because the rupee part may be 0: -5 paise must give "-0.05".
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + cents;
}

// Multiplies before dividing so that only the last fraction of a paisa is lost: 12345 paise at
// 1000 basis points give 1234, and the odd part stays with the pot.
std::int64_t houseShare(std::int64_t potPaise, int basisPoints) { return potPaise * basisPoints / 10000; }

std::vector<std::int64_t> shareOut(std::int64_t prizePaise, std::size_t winners) {
  // Also keeps the division below from dividing by zero.
  if (winners == 0) return {};
  const auto k = static_cast<std::int64_t>(winners);
  const std::int64_t share = prizePaise / k;
  std::int64_t remainder = prizePaise - share * k;
  std::vector<std::int64_t> shares(winners, share);
  // The remainder is smaller than the number of winners, so the index stays inside the vector.
  // 1000 paise for 3 winners: share 333, remainder 1, result 334, 333, 333.
  for (std::size_t i = 0; remainder > 0; ++i, --remainder) ++shares[i];
  return shares;
}

// The limit counts only for pool games: a points table that was given pool_limit 201 still pays
// the ordinary charge.
int TableConfig::firstDropPoints() const {
  return gameType == GameType::Pool && poolLimit == 201 ? settings.firstDropPoints201 : settings.firstDropPoints;
}

int TableConfig::middleDropPoints() const {
  return gameType == GameType::Pool && poolLimit == 201 ? settings.middleDropPoints201 : settings.middleDropPoints;
}

// A room can shorten the server's grace but not extend it: with 60 s in the settings, a room value
// of 30 gives 30 and 90 gives 60. Zero is a given value and leaves no grace.
double TableConfig::reconnectGraceSeconds() const {
  if (removePlayerSeconds < 0) return settings.reconnectGraceSeconds;
  return std::min(settings.reconnectGraceSeconds, removePlayerSeconds);
}

std::string TableConfig::gameName() const {
  switch (gameType) {
    case GameType::Points:
      return "Points Rummy";
    case GameType::Pool:
      return "Pool " + std::to_string(poolLimit);
    case GameType::Deals:
      return "Deals of " + std::to_string(dealCount);
  }
  // Reached only if gameType holds a value outside the enum.
  return {};
}

std::string TableConfig::gameTypeKey() const {
  switch (gameType) {
    case GameType::Points:
      return "points";
    case GameType::Pool:
      return "pool" + std::to_string(poolLimit);
    case GameType::Deals:
      return "deals" + std::to_string(dealCount);
  }
  return {};
}

// The order of the steps matters: later parameters overwrite what earlier ones set. `error` is
// written only on failure and may be null; keys that are not looked up here are ignored.
std::optional<TableConfig> tableConfigFor(const TableSettings& settings,
                                          const std::map<std::string, std::string>& parameters, std::string* error) {
  TableConfig config;
  config.settings = settings;
  config.waitSeconds = settings.waitForPlayersSeconds;
  config.houseShareBasisPoints = settings.houseShareBasisPoints;
  // Negative marks "not given", since 0 is a valid keep time.
  config.removePlayerSeconds = -1;
  auto fail = [&](const std::string& why) -> std::optional<TableConfig> {
    if (error) *error = why;
    return std::nullopt;
  };
  auto text = [&](const char* key) -> const std::string* {
    auto it = parameters.find(key);
    return it == parameters.end() ? nullptr : &it->second;
  };
  // Catalogue rooms that name only their variation: the back end's seeded variations.
  if (text("game_type") == nullptr) {
    // Sets only a starting point: a pool_limit or deal_count parameter further down still replaces
    // the value chosen here. Any other variation leaves the default points game.
    if (const std::string* variation = text("variation_id")) {
      if (*variation == "21" || *variation == "22") {
        config.gameType = GameType::Pool;
        config.poolLimit = *variation == "21" ? 101 : 201;
      } else if (*variation == "31") {
        config.gameType = GameType::Deals;
        config.dealCount = 2;
      }
    }
  }
  if (const std::string* type = text("game_type")) {
    if (*type == "points") config.gameType = GameType::Points;
    else if (*type == "pool") config.gameType = GameType::Pool;
    else if (*type == "deals") config.gameType = GameType::Deals;
    else return fail("game_type: unknown game \"" + *type + "\"");
  }
  if (const std::string* limit = text("pool_limit")) {
    const auto value = strictInteger(*limit);
    if (!value || (*value != 101 && *value != 201)) return fail("pool_limit: must be 101 or 201");
    config.poolLimit = static_cast<int>(*value);
  }
  if (const std::string* deals = text("deal_count")) {
    const auto value = strictInteger(*deals);
    if (!value || *value < 1 || *value > 6) return fail("deal_count: must be 1 to 6");
    config.dealCount = static_cast<int>(*value);
  }
  if (const std::string* seats = text("max_players")) {
    const auto value = strictInteger(*seats);
    if (!value) return fail("max_players: not an integer");
    // Clamped while still a long long, so a huge number cannot wrap in the cast: "9" gives 6 seats
    // and "1" gives 2.
    config.maxPlayers = static_cast<int>(std::clamp<long long>(*value, 2, 6));
  }
  if (const std::string* fee = text("entry_fee")) {
    const auto value = parseRupees(*fee);
    if (!value) return fail("entry_fee: not an amount");
    config.entryFeePaise = *value;
  }
  // Has to follow entry_fee and precede point_value, which replaces it. A fee of "40" is 4000
  // paise and gives 50 paise a point; a fee below 80 paise gives 0, which makes a points table
  // free.
  config.pointValuePaise = config.entryFeePaise / 80;
  if (const std::string* point = text("point_value")) {
    const auto value = parseRupees(*point);
    if (!value) return fail("point_value: not an amount");
    config.pointValuePaise = *value;
  }
  if (const std::string* wait = text("wait_time")) {
    const auto value = strictInteger(*wait);
    // Unlike the other numbers, an unreadable or non-positive wait does not refuse the room; the
    // server's wait stays in force.
    if (value && *value > 0) config.waitSeconds = static_cast<double>(*value);
  }
  if (const std::string* remove = text("remove_player_time")) {
    const auto value = strictInteger(*remove);
    if (!value || *value < 0) return fail("remove_player_time: not a count of seconds");
    config.removePlayerSeconds = static_cast<double>(*value);
  }
  // When the key is present, any text but "1" switches the option off; when it is absent, the
  // default stays.
  if (const std::string* paplu = text("paplu")) config.paplu = *paplu == "1";
  if (const std::string* jodi = text("jodi")) config.jodi = *jodi == "1";
  if (const std::string* share = text("house_share_bp")) {
    const auto value = strictInteger(*share);
    if (!value || *value < 0 || *value > 10000) return fail("house_share_bp: must be 0 to 10000");
    config.houseShareBasisPoints = static_cast<int>(*value);
  }
  return config;
}

}  // namespace tp::table
