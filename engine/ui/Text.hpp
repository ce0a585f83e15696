#pragma once

#include "engine/ui/Graphic.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tp::engine {

// A run of text in one weight.
struct TextRun {
  std::string text;
  bool bold = false;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// A label. With richText (the default) "<b>" and "</b>" mark bold runs; plainText() is what a
// reader sees without the markers.
class Text : public Graphic {
 public:
  enum class Align { Left, Center, Right };

  Text() = default;
  explicit Text(std::string initial) : text(std::move(initial)) {}

  std::string text;
  int fontSize = 32;
  Align alignment = Align::Left;
  bool richText = true;

  [[nodiscard]] std::vector<TextRun> runs() const;
  [[nodiscard]] std::string plainText() const;
};

}  // namespace tp::engine
