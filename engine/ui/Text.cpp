#include "engine/ui/Text.hpp"

#include <string_view>

namespace tp::engine {

std::vector<TextRun> Text::runs() const {
  if (!richText) return {TextRun{text, false}};
  std::vector<TextRun> out;
  int depth = 0;  // nested <b> count; unmatched closers are ignored
  std::string current;
  const auto flush = [&](bool bold) {
    if (!current.empty()) out.push_back(TextRun{std::move(current), bold});
    current.clear();
  };
  const std::string_view all = text;
  for (std::size_t i = 0; i < all.size();) {
    if (all.substr(i, 3) == "<b>") {
      flush(depth > 0);
      ++depth;
      i += 3;
    } else if (all.substr(i, 4) == "</b>") {
      flush(depth > 0);
      if (depth > 0) --depth;
      i += 4;
    } else {
      current += all[i++];
    }
  }
  flush(depth > 0);
  // Neighbouring runs of the same weight (e.g. around an ignored closer) are one run.
  std::vector<TextRun> merged;
  for (auto& run : out) {
    if (!merged.empty() && merged.back().bold == run.bold) {
      merged.back().text += run.text;
    } else {
      merged.push_back(std::move(run));
    }
  }
  return merged;
}

std::string Text::plainText() const {
  std::string plain;
  for (const TextRun& run : runs()) plain += run.text;
  return plain;
}

}  // namespace tp::engine
