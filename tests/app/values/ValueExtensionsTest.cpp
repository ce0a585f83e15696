/*
 * Checks the conversions between game values and text: amounts, counts and durations, avatar
 * numbers, JSON, lists and card codes. Most tests walk a table of inputs and expected results,
 * with the input attached to a failure. The strict readers throw, while the OrZero variants
 * swallow the failure, log a warning and return 0. LogCapture takes over the process-wide default
 * logger, so a test creates it just before the calls whose log output it wants to read.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ValueExtensions.hpp"

namespace {

using Velmora::ValueExtensions;

// Routes spdlog's default logger into a string for the life of the object.
class LogCapture {
 public:
  // The sink writes into stream_ by reference, so the stream has to outlive the time this logger
  // is the default. The destructor puts the earlier logger back before the members go.
  LogCapture() : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_);
    // Level and message only, so expected log text holds no time stamp or logger name.
    sink->set_pattern("%l %v");
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
  }
  ~LogCapture() { spdlog::set_default_logger(previous_); }
  std::string text() const { return stream_.str(); }

 private:
  std::ostringstream stream_;
  std::shared_ptr<spdlog::logger> previous_;
};

// The describe macro below lists the members by name, which is what ToJson and FromJson work from.
// A member left out of that list would not be seen by them.
struct Sample {
  int count = 0;
  std::string label;
};
BOOST_DESCRIBE_STRUCT(Sample, (), (count, label))

TEST(ValueExtensions, ReadsAndWritesAmountsCountsAndAvatarsAsDocumented) {
  // Results have two decimals, and a tie goes to the even digit: 0.125 gives 0.12 but 0.375 gives
  // 0.38. 2.675 gives 2.68 although its nearest double lies just under the tie, so the decimal
  // text decides, not the binary value.
  const struct {
    const char* text;
    double value;
  } doubles[] = {
      {"", 0},           {"Free", 0},       {"FREE", 0},         {"free", 0},     {"1.5K", 1500},    {"2M", 2000000},
      {"3B", 3e9},       {"1T", 1e12},      {"1,250.5", 1250.5}, {"-500", -500},  {" 42 ", 42},      {"1e3", 1000},
      {"1.15K", 1150},   {"999.999", 1000}, {"0.125", 0.12},     {"0.375", 0.38}, {"-0.125", -0.12}, {"2.675", 2.68},
      {"12.345", 12.34}, {"1.5 K", 1500},   {".5", 0.5},         {"5.", 5},       {"-.25", -0.25},   {"+7", 7},
  };
  for (const auto& c : doubles) EXPECT_EQ(ValueExtensions::ToDouble(c.text), c.value) << '"' << c.text << '"';

  // Minutes become seconds, so "3 min" is 3 * 60 = 180. A fraction is accepted when the suffix
  // makes it whole, as in 2.5K = 2500.
  const struct {
    const char* text;
    int value;
  } ints[] = {
      {"", 0},      {"3 min", 180},   {"5 min", 300},     {"2 Minutes", 120}, {"5 sec", 5},
      {"7 ", 7},    {"10", 10},       {"-4", -4},         {"2.5K", 2500},     {"1.25M", 1250000},
      {"5K", 5000}, {"-1.5K", -1500}, {"1B", 1000000000}, {"free", 0},        {"Free", 0},
  };
  for (const auto& c : ints) EXPECT_EQ(ValueExtensions::ToInt(c.text), c.value) << '"' << c.text << '"';

  // Despite the name no suffix letter is written: the digits are spelled out in groups of three
  // with two decimals. 999.999 carries into a new group, and -0.001 rounds to zero and loses its
  // sign.
  const struct {
    double value;
    const char* text;
  } formats[] = {
      {0, "0.00"},
      {100, "100.00"},
      {1000, "1,000.00"},
      {123456, "123,456.00"},
      {-123456, "-123,456.00"},
      {-500, "-500.00"},
      {1234567.5, "1,234,567.50"},
      {999.999, "1,000.00"},
      {12.3, "12.30"},
      {0.125, "0.12"},
      {0.375, "0.38"},
      {-0.001, "0.00"},
      {-999, "-999.00"},
      {1e20, "100,000,000,000,000,000,000.00"},
  };
  for (const auto& c : formats) EXPECT_EQ(ValueExtensions::ToKMBTFormat(c.value), c.text) << c.value;

  // The text overload gives what reading and then formatting would give: "2K" is 2000, shown as
  // 2,000.00.
  const struct {
    const char* text;
    const char* shown;
  } textFormats[] = {
      {"2K", "2,000.00"}, {"Free", "0.00"}, {"1,250.5", "1,250.50"}, {"", "0.00"}, {"-7.5M", "-7,500,000.00"}};
  for (const auto& c : textFormats)
    EXPECT_EQ(ValueExtensions::ToKMBTFormat(std::string_view(c.text)), c.shown) << c.text;

  // People wrap into 1 to imageCount - 1, so with 9 pictures the period is 8: 9 gives 1, 0 gives 8
  // and -3 gives 5. Bots get picture 1. Picture 0 appears only when it is the sole one, and with
  // no pictures there is no result.
  const struct {
    int avtarIndex;
    bool isBot;
    int imageCount;
    std::optional<int> image;
  } avatars[] = {
      {0, false, 9, 8},
      {0, true, 9, 1},
      {9, false, 9, 1},
      {3, false, 9, 3},
      {8, false, 9, 8},
      {8, true, 9, 1},
      {-3, false, 9, 5},
      {5, true, 1, 0},
      {0, true, 1, 0},
      {4, false, 2, 1},
      {4, true, 2, 1},
      {std::numeric_limits<int>::min(), false, 9, 8},
      {2, false, 0, std::nullopt},
  };
  for (const auto& c : avatars) {
    EXPECT_EQ(ValueExtensions::GetProfilePicture(c.avtarIndex, c.isBot, c.imageCount), c.image)
        << c.avtarIndex << (c.isBot ? " bot of " : " person of ") << c.imageCount;
  }
}

TEST(ValueExtensions, UnreadableTextIsAFailureForTheCaller) {
  // Blanks alone fail even though empty text reads as 0, and "Free" counts only as the whole text.
  const char* const badAmounts[] = {"abc", "12abc", "1.2.3", ",", "-", "Free entry", "1e", "   ", "K"};
  for (const char* text : badAmounts)
    EXPECT_THROW((void)ValueExtensions::ToDouble(text), std::invalid_argument) << text;
  // Well-formed numbers beyond the range of a double, about 1.8e308, fail with a different
  // exception type from unreadable text.
  EXPECT_THROW((void)ValueExtensions::ToDouble(std::string(400, '9')), std::out_of_range);
  EXPECT_THROW((void)ValueExtensions::ToDouble("1e400"), std::out_of_range);

  // Counts are stricter than amounts: separators are refused, and 1.2345K is 1234.5, which is not
  // whole. A leading blank fails here although the trailing one in "7 " is accepted above.
  const char* const badCounts[] = {"1.5", "1,000", "1.2345K", "abc min", " 5 min", "5x"};
  for (const char* text : badCounts) EXPECT_THROW((void)ValueExtensions::ToInt(text), std::invalid_argument) << text;
  // The limit applies after the unit: 99999999 min is 5,999,999,940 seconds, far over the int
  // maximum of 2,147,483,647.
  const char* const tooLarge[] = {"3000000000", "1T", "99999999 min"};
  for (const char* text : tooLarge) EXPECT_THROW((void)ValueExtensions::ToInt(text), std::out_of_range) << text;
}

TEST(ValueExtensions, StoredValuesThatDoNotReadAreLoggedAsZero) {
  LogCapture log;
  // The text has a letter O among its digits. The log quotes it unchanged, so the bad stored value
  // can be found.
  EXPECT_EQ(ValueExtensions::ToDoubleOrZero("12,5O0"), 0);
  EXPECT_NE(log.text().find(R"(warning Stored amount could not be read, using 0: not a number: "12,5O0")"),
            std::string::npos)
      << log.text();
  EXPECT_EQ(ValueExtensions::ToIntOrZero("3000000000"), 0);
  EXPECT_NE(log.text().find("number out of range"), std::string::npos) << log.text();
  EXPECT_EQ(ValueExtensions::ToDoubleOrZero("1.5K"), 1500);
  EXPECT_EQ(ValueExtensions::ToIntOrZero("3 min"), 180);
}

TEST(ValueExtensions, JsonListsContainsAndSuits) {
  Sample sample{3, "x\"y"};
  EXPECT_EQ(ValueExtensions::ToJson(sample), R"({"count":3,"label":"x\"y"})");
  // A null raw pointer, an empty shared_ptr and an empty optional share one fixed text, while a
  // pointer that holds something is written as the object itself.
  EXPECT_EQ(ValueExtensions::ToJson(static_cast<const Sample*>(nullptr)), "NULL OBJECT");
  EXPECT_EQ(ValueExtensions::ToJson(std::shared_ptr<Sample>()), "NULL OBJECT");
  EXPECT_EQ(ValueExtensions::ToJson(std::optional<Sample>()), "NULL OBJECT");
  EXPECT_EQ(ValueExtensions::ToJson(&sample), R"({"count":3,"label":"x\"y"})");
  // A member missing from the text keeps its default, so count stays 0, and the unknown key
  // "other" is ignored.
  const auto back = ValueExtensions::FromJson<Sample>(R"({"label":"z","other":1})");
  EXPECT_EQ(back.count, 0);
  EXPECT_EQ(back.label, "z");
  // Caught by hand because the message is checked as well as the type: it starts with the name of
  // the member that failed.
  try {
    (void)ValueExtensions::FromJson<Sample>(R"({"count":"many"})");
    ADD_FAILURE() << "expected a failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "count: expected a whole number, got a text");
  }

  // Each item is followed by " ,", the last one included, and an empty or null item leaves just
  // that separator.
  EXPECT_EQ(ValueExtensions::PrintList(std::vector<std::string>{"AH", "", "JJ"}), "AH , ,JJ ,");
  EXPECT_EQ(ValueExtensions::PrintList(std::vector<int>{}), "");
  EXPECT_EQ(ValueExtensions::PrintList(std::vector<std::optional<int>>{1, std::nullopt, -3}), "1 , ,-3 ,");
  EXPECT_EQ(ValueExtensions::PrintList(std::vector<double>{1.5, 2}), "1.5 ,2 ,");
  EXPECT_EQ(ValueExtensions::PrintList(std::vector<const char*>{"a", nullptr}), "a , ,");
  EXPECT_EQ(ValueExtensions::PrintList(std::vector<bool>{true, false}), "True ,False ,");

  const int numbers[] = {1, 2, 3};
  EXPECT_TRUE(ValueExtensions::Contains(numbers, 2));
  EXPECT_FALSE(ValueExtensions::Contains(numbers, 4));
  EXPECT_TRUE(ValueExtensions::Contains(std::vector<std::string>{"AH", "JJ"}, std::string("JJ")));
  EXPECT_FALSE(ValueExtensions::Contains(std::vector<std::string>{}, std::string("JJ")));

  // Created only now, so the text compared below comes from the CardSuit calls alone.
  LogCapture log;
  EXPECT_EQ(ValueExtensions::CardSuit("AH"), "H");
  EXPECT_EQ(ValueExtensions::CardSuit("JJ"), "J");
  EXPECT_EQ(log.text(), "");
  // Too short to have a second character: the text comes back unchanged and an error is logged.
  // The leading "error" in the expected log is the level from the capture pattern.
  EXPECT_EQ(ValueExtensions::CardSuit("H"), "H");
  EXPECT_EQ(ValueExtensions::CardSuit(""), "");
  EXPECT_EQ(log.text(), "error length of string is empty or 1\nerror length of string is empty or 1\n");
}

}  // namespace
