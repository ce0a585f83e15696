/*
 * Writes a hand's groups as text and reads them back, both through LLClass, so the two directions
 * share one JSON shape.
 */
#include "rummy/rules/CardGroupText.hpp"

namespace Velmora::Rummy {

std::string convertLLtoString(const CardGroups& groups) {
  std::string text;
  for (const CardGroup& group : groups) {
    tp::json::appendJson(text, LLClass{group});
    text += '_';
  }
  return text;
}

std::optional<CardGroups> convertStringtoLL(std::string_view text, std::string* error) {
  CardGroups groups;
  std::size_t start = 0;
  std::size_t index = 0;
  // A closing "_" leaves start at text.size(), which ends the loop before an empty last piece
  // could be parsed.
  while (start < text.size()) {
    const std::size_t mark = text.find('_', start);
    const bool closed = mark != std::string_view::npos;
    const std::string_view piece = text.substr(start, closed ? mark - start : std::string_view::npos);
    std::string why;
    auto group = tp::json::fromJson<LLClass>(piece, &why);
    if (!group) {
      // Pieces count from 0; one bad piece discards the groups already read.
      if (error) *error = "card group " + std::to_string(index) + ": " + why;
      return std::nullopt;
    }
    groups.push_back(std::move(group->LLData));
    if (!closed) break;
    start = mark + 1;
    ++index;
  }
  return groups;
}

}  // namespace Velmora::Rummy
