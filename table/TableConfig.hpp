#pragma once
// The rules of one table: the server's settings with the room's catalogue data laid over
// them (game type, seats, fee, point value, ...). Read once when the room is created.
// Thread safety: a plain value.

#include "table/TableSettings.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tp::table {

enum class GameType { Points, Pool, Deals };

struct TableConfig {
  TableSettings settings;
  GameType gameType = GameType::Points;
  int poolLimit = 101;
  int dealCount = 2;
  int maxPlayers = 2;
  std::int64_t entryFeePaise = 0;
  std::int64_t pointValuePaise = 0;
  double waitSeconds = 20;
  double removePlayerSeconds = 0;  // matchmaking's keep time of a dropped member; < 0: not given
  bool paplu = true;
  bool jodi = false;
  int houseShareBasisPoints = 1000;

  [[nodiscard]] bool paid() const { return gameType == GameType::Points ? pointValuePaise > 0 : entryFeePaise > 0; }
  [[nodiscard]] int firstDropPoints() const;
  [[nodiscard]] int middleDropPoints() const;
  [[nodiscard]] double reconnectGraceSeconds() const;
  // "Points Rummy", "Pool 101", "Deals of 3", ...
  [[nodiscard]] std::string gameName() const;
  // "points", "pool101", "deals3": the result report's game type.
  [[nodiscard]] std::string gameTypeKey() const;
};

// The table for a room's parameters, or nothing with `error` naming the bad key.
[[nodiscard]] std::optional<TableConfig> tableConfigFor(const TableSettings& settings,
                                                        const std::map<std::string, std::string>& parameters,
                                                        std::string* error = nullptr);

// Decimal rupees ("40", "12.5", "0.05") to paise; nothing for anything else or below 0.
[[nodiscard]] std::optional<std::int64_t> parseRupees(const std::string& text);
// Paise as the wire's amount text: "40.00", "-12.50".
[[nodiscard]] std::string formatPaise(std::int64_t paise);
// The house's share of a pot: floor(pot x basis points / 10000).
[[nodiscard]] std::int64_t houseShare(std::int64_t potPaise, int basisPoints);
// A prize shared by `winners` in the order given: equal shares, the remainder one paisa each
// to the first ones. The shares add up to the prize exactly.
[[nodiscard]] std::vector<std::int64_t> shareOut(std::int64_t prizePaise, std::size_t winners);

}  // namespace tp::table
