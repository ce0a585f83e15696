#pragma once
// The card-group text that table messages carry for a hand: for each group, in order, the
// JSON object {"LLData":[codes...]} immediately followed by "_". No groups, empty text.
// Thread safety: pure functions, callable from any thread.

#include "rummy/rules/CardCode.hpp"

#include "common/json/JsonRecord.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace Velmora::Rummy {

// One group inside a card-group text.
struct LLClass {
  static constexpr tp::json::JsonStyle jsonStyle{tp::json::KeyMatch::Exact, tp::json::EmptyValues::AsIs};
  std::vector<std::string> LLData;
};
BOOST_DESCRIBE_STRUCT(LLClass, (), (LLData))

[[nodiscard]] std::string convertLLtoString(const CardGroups& groups);

// Reads a card-group text. Each piece between "_" marks is one group; unknown keys are
// ignored and a piece without LLData is an empty group. A last piece without its closing
// "_" is still read. A piece that is not such an object gives nothing, with `error`
// naming the piece.
[[nodiscard]] std::optional<CardGroups> convertStringtoLL(std::string_view text, std::string* error = nullptr);

}  // namespace Velmora::Rummy
