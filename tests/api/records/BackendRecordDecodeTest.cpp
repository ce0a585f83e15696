// Back-end answers read from small fixtures: keys in any letter case, missing keys keep the
// record's defaults, unknown keys are ignored.

#include "api/records/BaseOutput.hpp"
#include "api/records/CreateOrder.hpp"
#include "api/records/GenerateGuestUser.hpp"
#include "api/records/GetGameDetails.hpp"
#include "api/records/GetLatestVersion.hpp"
#include "api/records/GetMessages.hpp"
#include "api/records/GetOfferDetails.hpp"
#include "api/records/GetQueries.hpp"
#include "api/records/GetStats.hpp"
#include "api/records/GetTransactionDetails.hpp"
#include "api/records/GetUserDetails.hpp"
#include "api/records/VerifyOTP.hpp"
#include "tests/support/json/DecodeCase.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Velmora::APIClasses;
using Strings = std::vector<std::string>;
using tp::test::decode;
using tp::test::DecodeCase;

// Each row holds a label, a JSON body and a check that decodes that body into one record type. The
// checks share no state, so a row can be added or moved without touching its neighbours. Long
// bodies are written as adjacent raw literals that the compiler joins into one string, so a JSON
// comma has to sit inside the quotes, while a C++ comma between two pieces would start a new
// member of the row.
TEST(BackendRecordDecode, AnswersOfEveryFamily) {
  const std::vector<DecodeCase> cases = {
      {"BaseOutput without isValidSession", R"({"STATUS":true,"Message":"OTP sent","extra":[1,{"a":null}]})",
       [](const std::string& json) {
         // STATUS and Message reach the lower-case fields. The extra key holds an array with a
         // nested object and a null, so a whole unknown subtree has to be skipped, not just a
         // plain value.
         const auto r = decode<BaseOutput>(json);
         EXPECT_TRUE(r.status);
         EXPECT_FALSE(r.isValidSession) << "missing: the session check treats it as invalid";
         EXPECT_EQ(r.message, "OTP sent");
       }},
      {"BaseOutput, exact key wins over another case", R"({"message":"exact","MESSAGE":"other","isvalidsession":true})",
       [](const std::string& json) {
         // MESSAGE comes after message in the body, so a reader that simply let the last match win
         // would end with "other".
         const auto r = decode<BaseOutput>(json);
         EXPECT_EQ(r.message, "exact");
         // This key has no exact spelling in the body, so the fallback to another letter case
         // still applies per key, even in a body where message matched exactly.
         EXPECT_TRUE(r.isValidSession);
       }},
      {"VerifyOTP_Output", R"({"status":true,"isValidSession":true,"UserId":"u-42","TOKEN":"t-1"})",
       [](const std::string& json) {
         // UserId and TOKEN sit in the same flat object as status and isValidSession; the answer's
         // own fields are not nested under a data key.
         const auto r = decode<VerifyOTP_Output>(json);
         EXPECT_EQ(r.userId, "u-42");
         EXPECT_EQ(r.token, "t-1");
       }},
      {"GenerateGuestUser_Output with an empty token", R"({"status":true,"userId":"g-1"})",
       [](const std::string& json) {
         // The body has no token key at all, and the decode still succeeds with the empty default.
         // A caller therefore can't tell a missing token from an empty one.
         const auto r = decode<GenerateGuestUser_Output>(json);
         EXPECT_TRUE(r.status);
         EXPECT_EQ(r.userId, "g-1");
         EXPECT_EQ(r.token, "");
       }},
      {"GetLatestVersion_Output",
       R"({"status":true,"isValidSession":true,"URL":"http://127.0.0.1/app.apk","Version":"1.10",)"
       R"("serverip":"127.0.0.1","ServerPort":7777,"waittime":12.5})",
       [](const std::string& json) {
         const auto r = decode<GetLatestVersion_Output>(json);
         EXPECT_EQ(r.url, "http://127.0.0.1/app.apk");
         // The version stays text. Read as a number, 1.10 would collapse to 1.1 and could no
         // longer be told from version 1.1.
         EXPECT_EQ(r.version, "1.10");
         EXPECT_EQ(r.serverIp, "127.0.0.1");
         EXPECT_EQ(r.serverPort, 7777);
         // The wait time has a fraction and is compared as a float; 12.5 is exact in binary, so no
         // rounding enters the check.
         EXPECT_FLOAT_EQ(r.waitTime, 12.5f);
       }},
      {"GetUserDetails_Output",
       R"({"status":true,"isValidSession":true,"userName":"Asha","MOBILE":"9876543210","referralcode":"R1",)"
       R"("avatarId":5,"Balance":1500.75,"cash":1000,"win":400.75,"bonus":100,"AccountHolder":"Asha K",)"
       R"("accountNumber":"0012","ifscCode":"ABCD0001","bankName":"B","BranchName":"Main","upiId":"a@upi","kyc":"x"})",
       [](const std::string& json) {
         const auto r = decode<GetUserDetails_Output>(json);
         EXPECT_EQ(r.userName, "Asha");
         // Digits that are not quantities stay strings, here the mobile number and below the
         // account number, where "0012" would lose its leading zeros as an integer.
         EXPECT_EQ(r.mobile, "9876543210");
         EXPECT_EQ(r.referralCode, "R1");
         EXPECT_EQ(r.avatarId, 5);
         // The four amounts agree with each other (1000 + 400.75 + 100 = 1500.75), but each is
         // read from its own key. Cash and bonus are written without a fraction and still decode
         // into floating-point fields.
         EXPECT_DOUBLE_EQ(r.balance, 1500.75);
         EXPECT_DOUBLE_EQ(r.cash, 1000);
         EXPECT_DOUBLE_EQ(r.win, 400.75);
         EXPECT_DOUBLE_EQ(r.bonus, 100);
         // Neither address nor state is in the body, so both keep their empty default while the
         // keys around them are filled.
         EXPECT_EQ(r.address, "");
         EXPECT_EQ(r.state, "");
         EXPECT_EQ(r.accountHolder, "Asha K");
         EXPECT_EQ(r.accountNumber, "0012");
         EXPECT_EQ(r.ifscCode, "ABCD0001");
         EXPECT_EQ(r.bankName, "B");
         EXPECT_EQ(r.branchName, "Main");
         EXPECT_EQ(r.upiId, "a@upi");
       }},
      {"GetStats_Output",
       R"({"status":true,"Data":[{"GameId":3,"gamesPlayed":10,"GAMESWON":4,"totalEarnings":120.5,)"
       R"("highestEarnings":80,"winPercent":40},{"gameId":4}]})",
       [](const std::string& json) {
         const auto r = decode<GetStats_Output>(json);
         // The size is asserted before indexing, because reading data[1] of a shorter vector would
         // be undefined. A failed ASSERT returns from this lambda only, so the checks after it are
         // skipped.
         ASSERT_EQ(r.data.size(), 2u);
         EXPECT_EQ(r.data[0].gameId, 3);
         EXPECT_EQ(r.data[0].gamesPlayed, 10);
         EXPECT_EQ(r.data[0].gamesWon, 4);
         EXPECT_DOUBLE_EQ(r.data[0].totalEarnings, 120.5);
         EXPECT_DOUBLE_EQ(r.data[0].highestEarnings, 80);
         EXPECT_DOUBLE_EQ(r.data[0].winPercent, 40);
         // The second entry carries nothing but its id. Its counter must be 0, which shows that
         // each element starts from fresh defaults and does not inherit the 10 of the entry before
         // it.
         EXPECT_EQ(r.data[1].gameId, 4);
         EXPECT_EQ(r.data[1].gamesPlayed, 0);
       }},
      {"GetGameDetails_Output",
       R"({"status":true,"Categories":[{"id":1,"name":"Rummy"}],"bundles":[{"id":9,"Name":"rummy_art",)"
       R"("androidUrl":"a","IOSURL":"i"}],"games":[{"id":3,"hiddenName":"paplu","displayName":"Paplu",)"
       R"("bundleId":9,"CategoryId":[1,2],"keywords":["cards"],"variations":[{"id":31,"displayName":"Points",)"
       R"("roomParameters":[{"id":1,"hiddenName":"entry_fee","displayName":"Entry","isVisible":true,)"
       R"("dimension":25},{"id":2,"hiddenName":"play","IsPlayInfo":true}],"rooms":[{"id":501,"data":["10","Play"]}]}]},)"
       R"({"id":4,"displayName":"No category"}]})",
       [](const std::string& json) {
         // This body nests four levels deep: games, variations, then roomParameters and rooms.
         // Letter case is mixed on several levels (Categories, Name, IOSURL, CategoryId,
         // IsPlayInfo), so the matching has to work inside nested records too.
         const auto r = decode<GetGameDetails_Output>(json);
         ASSERT_EQ(r.categories.size(), 1u);
         EXPECT_EQ(r.categories[0].name, "Rummy");
         ASSERT_EQ(r.bundles.size(), 1u);
         EXPECT_EQ(r.bundles[0].name, "rummy_art");
         EXPECT_EQ(r.bundles[0].iosUrl, "i");
         ASSERT_EQ(r.games.size(), 2u);
         const auto& game = r.games[0];
         EXPECT_EQ(game.hiddenName, "paplu");
         EXPECT_EQ(game.bundleId, 9);
         // The extra parentheses are needed: the preprocessor does not treat braces as grouping,
         // so the comma in {1, 2} would otherwise split the macro's arguments.
         EXPECT_EQ(game.categoryId, (std::vector<int>{1, 2}));
         EXPECT_EQ(game.keywords, (Strings{"cards"}));
         ASSERT_EQ(game.variations.size(), 1u);
         const auto& variation = game.variations[0];
         EXPECT_EQ(variation.id, 31);
         // The game lists categories 1 and 2, but its variation has no such key and stays empty;
         // nothing is copied down from the parent.
         EXPECT_TRUE(variation.categoryId.empty());
         ASSERT_EQ(variation.roomParameters.size(), 2u);
         // The two parameters are mirror images: the first sets only isVisible, the second only
         // IsPlayInfo. Mixing up the two flags, or carrying one over to the next element, fails
         // here.
         EXPECT_TRUE(variation.roomParameters[0].isVisible);
         EXPECT_FALSE(variation.roomParameters[0].isPlayInfo);
         EXPECT_EQ(variation.roomParameters[0].dimension, 25);
         EXPECT_TRUE(variation.roomParameters[1].isPlayInfo);
         EXPECT_FALSE(variation.roomParameters[1].isVisible);
         ASSERT_EQ(variation.rooms.size(), 1u);
         EXPECT_EQ(variation.rooms[0].id, 501);
         // Room values are strings even when they look numeric, so "10" stays text, and their
         // order is kept.
         EXPECT_EQ(variation.rooms[0].data, (Strings{"10", "Play"}));
         // A game without categories or variations is still a valid entry with empty lists, not a
         // decode failure.
         EXPECT_TRUE(r.games[1].categoryId.empty());
         EXPECT_TRUE(r.games[1].variations.empty());
       }},
      {"GetOfferDetails_Output without Winners",
       R"({"status":true,"bonusrooms":[{"id":1,"name":"Starter","bonus":[{"id":1,"gamesPlayed":5,"reward":25.5}]}],)"
       R"("PrizeRooms":[{"id":2,"name":"Weekly","dailyGamesPlayed":3,"dailyReward":10,"weeklyReward":50,)"
       R"("MonthlyExtraBonus":"Phone","annuallyCashPrize":"1,00,000"}]})",
       [](const std::string& json) {
         // The record's list fields start with a capital, unlike most others here, and the body
         // spells the first one bonusrooms, so the case-insensitive match works in this direction
         // as well.
         const auto r = decode<GetOfferDetails_Output>(json);
         ASSERT_EQ(r.BonusRooms.size(), 1u);
         ASSERT_EQ(r.BonusRooms[0].bonus.size(), 1u);
         EXPECT_EQ(r.BonusRooms[0].bonus[0].gamesPlayed, 5);
         EXPECT_DOUBLE_EQ(r.BonusRooms[0].bonus[0].reward, 25.5);
         ASSERT_EQ(r.PrizeRooms.size(), 1u);
         EXPECT_EQ(r.PrizeRooms[0].dailyGamesPlayed, 3);
         EXPECT_DOUBLE_EQ(r.PrizeRooms[0].weeklyReward, 50);
         // The weekly reward is present and the weekly game count is not; each key of a prize room
         // defaults on its own.
         EXPECT_EQ(r.PrizeRooms[0].weeklyGamesPlayed, 0);
         EXPECT_EQ(r.PrizeRooms[0].monthlyExtraBonus, "Phone");
         // This prize is text with digit-group commas, which a numeric field could not take.
         EXPECT_EQ(r.PrizeRooms[0].annuallyCashPrize, "1,00,000");
         EXPECT_EQ(r.PrizeRooms[0].annuallyExtraBonus, "");
         EXPECT_TRUE(r.Winners.empty());
       }},
      {"GetOfferDetails_Winner",
       R"({"Winners":[{"userName":"Asha","FromDate":"2026-01-01","toDate":"2026-01-07",)"
       R"("TYPE":"weekly","reward":"500","roomName":"Weekly"}]})",
       [](const std::string& json) {
         const auto r = decode<GetOfferDetails_Output>(json);
         ASSERT_EQ(r.Winners.size(), 1u);
         EXPECT_EQ(r.Winners[0].fromDate, "2026-01-01");
         EXPECT_EQ(r.Winners[0].type, "weekly");
         EXPECT_EQ(r.Winners[0].reward, "500");
         // The body has no status key, so status is false although the winners decoded. A
         // successful decode and a successful answer are separate things.
         EXPECT_FALSE(r.status);
       }},
      {"GetTransactionDetails_Output",
       R"({"status":true,"data":[{"ID":88,"CreateTime":"2026-01-02 10:15:00","txnType":"CREDIT",)"
       R"("description":"Deposit","amount":250.0,"gameId":0},{"id":87,"amount":-12.5,"gameId":31,"fee":1}]})",
       [](const std::string& json) {
         const auto r = decode<GetTransactionDetails_Output>(json);
         ASSERT_EQ(r.data.size(), 2u);
         EXPECT_EQ(r.data[0].id, 88);
         EXPECT_EQ(r.data[0].createTime, "2026-01-02 10:15:00");
         EXPECT_EQ(r.data[0].txnType, "CREDIT");
         EXPECT_DOUBLE_EQ(r.data[0].amount, 250);
         EXPECT_EQ(r.data[1].gameId, 31);
         // The sign of an amount survives: -12.5 is not folded into a positive value, whatever
         // txnType holds.
         EXPECT_DOUBLE_EQ(r.data[1].amount, -12.5);
         EXPECT_EQ(r.data[1].description, "");
       }},
      {"GetMessages_Output",
       R"({"status":true,"UnreadMessages":250,"data":[{"id":5,"Title":"Welcome","description":"Hi","IsNew":false},)"
       R"({"id":4,"title":"Bonus"}]})",
       [](const std::string& json) {
         const auto r = decode<GetMessages_Output>(json);
         // The unread count is a field of its own and is not derived from the list: 250 here
         // against two messages.
         EXPECT_EQ(r.unreadMessages, 250);
         ASSERT_EQ(r.data.size(), 2u);
         EXPECT_EQ(r.data[0].title, "Welcome");
         // An explicit false has to override the default of true, which the next message, without
         // the key, falls back to.
         EXPECT_FALSE(r.data[0].isNew);
         EXPECT_TRUE(r.data[1].isNew) << "missing: a message is new by default";
       }},
      {"GetQueries_Output",
       R"({"status":true,"data":[{"id":7,"createTime":"2026-01-02 10:15:00","UpdateTime":null,"title":"Refund",)"
       R"("Status":"Open","gameUserId":"u-42"},{"id":6}]})",
       [](const std::string& json) {
         const auto r = decode<GetQueries_Output>(json);
         ASSERT_EQ(r.data.size(), 2u);
         EXPECT_EQ(r.data[0].createTime, "2026-01-02 10:15:00");
         EXPECT_EQ(r.data[0].updateTime, "0000-00-00 00:00:00") << "null keeps the default";
         EXPECT_EQ(r.data[0].status, "Open");
         // A missing time ends up the same as a null one: the all-zero text, not an empty string.
         EXPECT_EQ(r.data[1].createTime, "0000-00-00 00:00:00");
         EXPECT_EQ(r.data[1].status, "");
         // Status occurs twice with different types: a boolean on the answer and the text "Open"
         // on a query. The nested key must not reach the outer field.
         EXPECT_TRUE(r.status);
       }},
      {"CreateOrder_Output without orderId", R"({"status":true,"isValidSession":true})",
       [](const std::string& json) { EXPECT_EQ(decode<CreateOrder_Output>(json).orderId, 0); }},
      {"CreateOrder_Output", R"({"status":true,"OrderID":1042})",
       [](const std::string& json) { EXPECT_EQ(decode<CreateOrder_Output>(json).orderId, 1042); }},
  };
  // The table only stores the checks; no body is decoded until this call runs them.
  tp::test::runAll(cases);
}

// A body of the wrong shape is a decode failure (the request frame turns it into
// "Something went wrong !!!"), never a half-filled record.
TEST(BackendRecordDecode, WrongShapesFail) {
  // One body per kind of mismatch: text for a boolean, an object for a list, a fraction for an
  // integer, an array for the whole record, and text that is not JSON. A missing key is accepted,
  // but a present key of the wrong type is not.
  const char* const bodies[] = {
      R"({"status":"true"})", R"({"data":{"id":1}})", R"({"unreadMessages":1.5})", R"([])", "not json",
  };
  for (const char* body : bodies) EXPECT_FALSE(tp::json::fromJson<GetMessages_Output>(body)) << body;
}

}  // namespace
