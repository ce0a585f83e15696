/*
 * Checks how a label splits text with bold markers into runs, and that the markers stay visible
 * once rich text is off. A table pairs each input with its expected runs.
 */
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

namespace tp::engine {
namespace {

TEST(Text, BoldMarkersSplitRuns) {
  struct Case {
    std::string text;
    // The flag is true for bold. Neighbouring pieces of equal weight join into one run, and empty
    // text gives no runs.
    std::vector<TextRun> runs;
  };
  const Case cases[] = {
      {"plain", {{"plain", false}}},
      {"<b>Your Turn</b>", {{"Your Turn", true}}},
      {"Won <b>1,250.00</b> chips", {{"Won ", false}, {"1,250.00", true}, {" chips", false}}},
      {"<b>open", {{"open", true}}},                        // unclosed: bold to the end
      {"a</b>b", {{"ab", false}}},                          // stray closer ignored
      {"<b><b>x</b>y</b>z", {{"xy", true}, {"z", false}}},  // nested
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Text label(c.text);
    EXPECT_EQ(label.runs(), c.runs);
  }
}

TEST(Text, WithoutRichTextMarkersAreShownAsTyped) {
  Text label("<b>x</b>");
  // Rich text is on by default, which the test above relies on.
  label.richText = false;
  EXPECT_EQ(label.plainText(), "<b>x</b>");
}

}  // namespace
}  // namespace tp::engine
