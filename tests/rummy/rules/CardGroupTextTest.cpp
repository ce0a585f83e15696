/*
 * Pins the text form of card groups: a JSON object per group with its cards under LLData, each
 * closed by an underscore. Two tests fix the writer's output and its round trip; the others give
 * the reader hand-written text, some accepted, some refused with an error.
 */
#include "rummy/rules/CardGroupText.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Velmora::Rummy;

TEST(CardGroupText, WritesEachGroupFollowedByMark) {
  EXPECT_EQ(convertLLtoString({{"AH", "2H", "3H"}, {"JJ"}}), R"({"LLData":["AH","2H","3H"]}_{"LLData":["JJ"]}_)");
  EXPECT_EQ(convertLLtoString({}), "");
  EXPECT_EQ(convertLLtoString({{}}), R"({"LLData":[]}_)");
}

TEST(CardGroupText, RoundTrips) {
  // An empty list and a list holding one empty group must stay distinct: the first writes no text,
  // the second still writes an object and its mark.
  const CardGroups hands[] = {{}, {{"AH", "2H", "3H"}, {"JJ"}, {"KD", "KS", "KC"}}, {{}}, {{"TS"}, {}, {"9C"}}};
  for (const CardGroups& groups : hands) {
    auto back = convertStringtoLL(convertLLtoString(groups));
    ASSERT_TRUE(back) << convertLLtoString(groups);
    EXPECT_EQ(*back, groups);
  }
}

TEST(CardGroupText, ReadsWhatPeersSend) {
  struct Case {
    const char* text;
    CardGroups groups;
  };
  // A piece with LLData missing or null still gives an empty group, so later groups keep their
  // positions.
  const Case cases[] = {
      {"", {}},
      {R"({"LLData":["AH"],"extra":1}_)", {{"AH"}}},
      {R"({"other":["AH"]}_{"LLData":["KS"]}_)", {{}, {"KS"}}},
      {R"({"LLData":null}_)", {{}}},
      {R"( {"LLData":["5D","6D"]} _)", {{"5D", "6D"}}},
      // A text whose last group lost its closing mark still gives that group.
      {R"({"LLData":["AH"]}_{"LLData":["KS"]})", {{"AH"}, {"KS"}}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto groups = convertStringtoLL(c.text, &error);
    ASSERT_TRUE(groups) << c.text << ": " << error;
    EXPECT_EQ(*groups, c.groups) << c.text;
  }
}

TEST(CardGroupText, BadPiecesNameTheGroup) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Groups count from zero. The underscore splits the text even inside a quoted card, so A_H
  // leaves a first piece that is not JSON.
  const Case cases[] = {
      {R"({"LLData":["AH"]}_{"LLData":"KS"}_)", "card group 1: LLData: expected a list, got a text"},
      {R"({"LLData":["AH"]}__)", "card group 1: not JSON"},
      {R"([1,2]_)", "card group 0: (top): expected an object, got a list"},
      {R"({"LLData":[["AH"]]}_)", "card group 0: LLData.0: expected a text, got a list"},
      {R"({"LLData":["A_H"]}_)", "card group 0: not JSON"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(convertStringtoLL(c.text, &error)) << c.text;
    EXPECT_TRUE(error.starts_with(c.error)) << c.text << " gave: " << error;
  }
}

}  // namespace
