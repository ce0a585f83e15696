/*
 * Checks how toJson and fromJson turn described structs into JSON text and back. TableLike and
 * BackendLike carry opposite styles for key matching and empty values, and Inner, which sets no
 * style, is nested in both. The tests go from writing, through a round trip, to reading and the
 * exact error texts.
 */
#include "common/json/JsonRecord.hpp"

#include <gtest/gtest.h>

namespace {

struct Inner {
  int count = 0;
  std::string label;
};
// Only the members listed here are visible to the JSON code, and their order is the order of the
// keys written. A new field must be added to the list too.
BOOST_DESCRIBE_STRUCT(Inner, (), (count, label))

struct Base {
  std::string type;
  std::string ConnectionId;
};
BOOST_DESCRIBE_STRUCT(Base, (), (type, ConnectionId))

struct TableLike : Base {
  // AsNull affects empty lists and optionals: cards and detail are written as null, while false
  // and 0 stay as they are.
  static constexpr tp::json::JsonStyle jsonStyle{tp::json::KeyMatch::Exact, tp::json::EmptyValues::AsNull};
  std::string playerId;
  std::vector<std::string> cards;
  std::optional<Inner> detail;
  bool isDropped = false;
  int points = 0;
};
BOOST_DESCRIBE_STRUCT(TableLike, (Base), (playerId, cards, detail, isDropped, points))

struct BackendLike {
  // With AsIs the empty items and counts are written as [] and {}.
  static constexpr tp::json::JsonStyle jsonStyle{tp::json::KeyMatch::IgnoreCase, tp::json::EmptyValues::AsIs};
  bool status = false;
  std::string message;
  double amount = 0;
  std::int64_t id = 0;
  std::vector<Inner> items;
  std::map<std::string, int> counts;
  boost::json::value extra;
};
BOOST_DESCRIBE_STRUCT(BackendLike, (), (status, message, amount, id, items, counts, extra))

TEST(JsonRecord, WritesEveryFieldInDeclaredOrderBaseFirstWithNullsForEmpty) {
  TableLike record;
  record.type = "table_info";
  record.ConnectionId = "c-1";
  record.playerId = "p";
  EXPECT_EQ(tp::json::toJson(record),
            R"({"type":"table_info","ConnectionId":"c-1","playerId":"p","cards":null,"detail":null,)"
            R"("isDropped":false,"points":0})");
  record.detail = Inner{3, "x"};
  record.cards = {"AH"};
  EXPECT_EQ(tp::json::toJson(record), R"({"type":"table_info","ConnectionId":"c-1","playerId":"p","cards":["AH"],)"
                                      R"("detail":{"count":3,"label":"x"},"isDropped":false,"points":0})");
}

TEST(JsonRecord, EscapesTextAndKeepsDoublesDoubles) {
  BackendLike record;
  record.message = "a\"b\\c\n\x01";
  // A whole double is written as 12.0, so the text still shows it is not an integer.
  record.amount = 12;
  EXPECT_EQ(tp::json::toJson(record),
            R"({"status":false,"message":"a\"b\\c\n\u0001","amount":12.0,"id":0,"items":[],"counts":{},"extra":null})");
  record.amount = 0.1;
  auto back = tp::json::fromJson<BackendLike>(tp::json::toJson(record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->message, record.message);
  // Exact equality is meant: the digits written for 0.1 must read back as the same double.
  EXPECT_EQ(back->amount, 0.1);
}

TEST(JsonRecord, ReadsKeysByStyleIgnoringUnknownAndMissing) {
  auto backend = tp::json::fromJson<BackendLike>(
      R"({"STATUS":true,"Message":"hi","unknown":[1,2],"items":[{"COUNT":2},null],"extra":{"k":1}})");
  ASSERT_TRUE(backend);
  EXPECT_TRUE(backend->status);
  EXPECT_EQ(backend->message, "hi");
  // The null entry becomes a default Inner instead of being dropped, so later items keep their
  // positions.
  ASSERT_EQ(backend->items.size(), 2u);
  // The outer record's IgnoreCase does not pass down, so COUNT is an unknown key here and count
  // keeps its default.
  EXPECT_EQ(backend->items[0].count, 0) << "Inner uses exact keys";
  EXPECT_EQ(backend->id, 0);
  EXPECT_EQ(backend->extra.at("k").as_int64(), 1);

  // "Type" differs in case and is skipped under Exact. A null for points leaves the default 0 and
  // is no error.
  auto table = tp::json::fromJson<TableLike>(R"({"Type":"x","type":"y","points":null,"isDropped":true})");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->type, "y");
  EXPECT_TRUE(table->isDropped);
  EXPECT_EQ(table->points, 0);
  EXPECT_FALSE(table->detail.has_value());
}

TEST(JsonRecord, NumbersAndFlagsReadIntoTextFields) {
  auto r = tp::json::fromJson<BackendLike>(R"({"message":12.5})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->message, "12.5");
  r = tp::json::fromJson<BackendLike>(R"({"message":100})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->message, "100");
}

TEST(JsonRecord, FailuresNameTheKeyPath) {
  struct Case {
    const char* text;
    const char* error;
  };
  // List positions in a path count from 0, so items.1.count is the second item's field. A fault in
  // the outermost value has no key and is reported as (top).
  const Case cases[] = {
      {R"({"status":"yes"})", "status: expected true or false, got a text"},
      {R"({"items":[{"count":1},{"count":"x"}]})", "items.1.count: expected a whole number, got a text"},
      {R"({"items":{}})", "items: expected a list, got an object"},
      {R"([1])", "(top): expected an object, got a list"},
      {R"({"id":1.5})", "id: expected a whole number, got a number"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(tp::json::fromJson<BackendLike>(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::string error;
  EXPECT_FALSE(tp::json::fromJson<BackendLike>("{not json", &error));
  EXPECT_TRUE(error.starts_with("not JSON")) << error;
  // 3000000000 is above 2147483647, the largest 32-bit int, and must be refused, not wrapped to a
  // negative number.
  EXPECT_FALSE(tp::json::fromJson<TableLike>(R"({"points":3000000000})", &error));
  EXPECT_EQ(error, "points: expected a whole number in range, got a number");
}

}  // namespace
