// Incoming table messages read from small fixtures: exact keys, missing keys as zero values,
// unknown and differently-cased keys ignored, and the nested result text read again.

#include "rummy/net/AnimateDeclare.hpp"
#include "rummy/net/ApplyJodi.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/CheckRoom.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/CloseMsg.hpp"
#include "rummy/net/DropPlayer.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/FoldRound.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/PlayerInfo.hpp"
#include "rummy/net/PlayerLeft.hpp"
#include "rummy/net/PrivateCloseRoom.hpp"
#include "rummy/net/SplitReward.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/TableUpdate.hpp"
#include "rummy/net/UpdateFirstTurn.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "tests/support/json/DecodeCase.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Velmora::Rummy;
using Velmora::Rummy::ServerResponses::CardHistory;
using Strings = std::vector<std::string>;
using tp::test::decode;
using tp::test::runAll;

// A complete JSON object with no trailing comma, because the fixtures splice it in directly after
// "cardHistory":. The second player entry has no playerName and carries an unknown key, so each
// test that embeds it also covers a missing and an extra key two levels down. Changing the cards
// or the number of entries means changing the expectations in the table_info, draw_card and
// drop_player cases as well.
const char* const kHistory =
    R"({"openDeck":["5D","9C"],"playersDroppedCards":[{"playerId":"c-2","playerName":"Asha","droppedCards":["5D"]},)"
    R"({"playerId":"c-3","droppedCards":["9C"],"unknown":1}]})";

// The table messages that carry a whole table.
TEST(TableRecordDecode, TableMessages) {
  // Used twice: escaped into the board_update fixture below, and unescaped as the value that
  // resultJson must equal after decoding. Keep it free of backslashes, since the loop that escapes
  // it handles quotes only.
  const std::string result =
      R"({"type":"update_result","players":[{"playerServerId":"c-2","playerResult":"Winner","points":0,)"
      R"("amount":"120.50","validCardgroupIdList":[1,2,0]}],"isGameOver":true,"roundIndex":3})";
  // Builds the form the text takes inside a JSON string. For example {"type" becomes {\"type\", so
  // the quotes of the nested message do not end the outer resultJson value early.
  std::string escapedResult;
  for (char ch : result) {
    // The backslash goes in before the quote is appended; the other way round it would escape the
    // character after the quote.
    if (ch == '"') escapedResult += '\\';
    escapedResult += ch;
  }
  // Each case is a name, the JSON text and a check that receives that text. Where kHistory or
  // escapedResult is joined in, one operand of the first + has to be a std::string, because two
  // character pointers cannot be added. Neighbouring raw literals are merged by the compiler
  // before any + is applied, so only the spliced values need the operator.
  runAll({
      {"table_info",
       std::string(R"({"type":"table_info","ConnectionId":"","roomId":"r-1","PLAYERID":"x","extra":{"a":[1]},)") +
           R"("players":[{"playerName":"Asha","playerServerId":"c-2","avtarIndex":4,"isBot":false,"TotalPoints":40,)"
           R"("playerCards":["AH","JJ"],"PlayerCardGroups13":"g13","isFirstPlayer":true,"StartCard":"7S",)"
           R"("playerPicData":[0,255],"balanceDataList":[{"roundIndex":1,"deductAmount":"10","isWon":true}]},)"
           R"({"playerServerId":"c-3","isBot":true,"isDropped":true}],)"
           R"("jokerCards":["5H","5D"],"papluCards":["6H"],"droppedCards":["9C"],"cardHistory":)" +
           kHistory +
           R"(,"firstFoldPoints":20,"lateFoldPoints":40,"isPoolRummy":true,"InfoKeys":["Entry","Prize","Extra"],)"
           R"("InfoValues":["10","90"],"totalRewardAmount":"90.00","roundIndex":2,"AlertClockTime":5,"gameHistoryId":77})",
       [](const std::string& json) {
         // This fixture mixes known keys with an unknown nested object under "extra", which has to
         // be skipped as a whole without disturbing the keys that follow it.
         const auto r = decode<TableInfo>(json);
         EXPECT_EQ(r.type, "table_info");
         EXPECT_EQ(r.roomId, "r-1");
         // The fixture spells the key PLAYERID, so its value "x" must not land in playerId, which
         // keeps the value of an absent key.
         EXPECT_EQ(r.playerId, "") << "keys are case-sensitive";
         // Fatal on purpose: players[0] and players[1] are read without a bounds check below, and
         // ASSERT returns from this lambda before they are touched. The same pattern guards the
         // other indexed lists and optional objects in these tests.
         ASSERT_EQ(r.players.size(), 2u);
         const auto& asha = r.players[0];
         EXPECT_EQ(asha.playerName, "Asha");
         EXPECT_EQ(asha.avtarIndex, 4);
         EXPECT_EQ(asha.TotalPoints, 40);
         EXPECT_EQ(asha.playerCards, (Strings{"AH", "JJ"}));
         EXPECT_EQ(asha.PlayerCardGroups13, "g13");
         EXPECT_EQ(asha.PlayerCardGroups14, "") << "missing: empty, so the 13-card groups apply";
         EXPECT_TRUE(asha.isFirstPlayer);
         EXPECT_EQ(asha.StartCard, "7S");
         // The picture bytes travel as a JSON list of numbers and are held as ints; 0 and 255 are
         // the two ends of the byte range.
         EXPECT_EQ(asha.playerPicData, (std::vector<int>{0, 255}));
         ASSERT_EQ(asha.balanceDataList.size(), 1u);
         EXPECT_EQ(asha.balanceDataList[0].roundIndex, 1);
         // Money amounts are text, not numbers, so a value comes back exactly as it was sent, down
         // to trailing zeros such as the one in "90.00".
         EXPECT_EQ(asha.balanceDataList[0].deductAmount, "10");
         EXPECT_TRUE(asha.balanceDataList[0].isWon);
         EXPECT_FALSE(asha.balanceDataList[0].isCollectAllowed);
         // The second player carries only three keys. The expectations below show that the rest
         // take their empty values and that nothing leaks over from the first player's entry.
         const auto& bot = r.players[1];
         EXPECT_TRUE(bot.isBot);
         EXPECT_TRUE(bot.isDropped);
         EXPECT_EQ(bot.playerName, "");
         EXPECT_EQ(bot.avtarIndex, 0);
         EXPECT_TRUE(bot.playerCards.empty());
         EXPECT_EQ(r.jokerCards, (Strings{"5H", "5D"}));
         EXPECT_EQ(r.papluCards, (Strings{"6H"}));
         EXPECT_EQ(r.droppedCards, (Strings{"9C"}));
         // cardHistory is an optional object, so its presence is checked before -> is used on it.
         ASSERT_TRUE(r.cardHistory);
         EXPECT_EQ(r.cardHistory->openDeck, (Strings{"5D", "9C"}));
         ASSERT_EQ(r.cardHistory->playersDroppedCards.size(), 2u);
         EXPECT_EQ(r.cardHistory->playersDroppedCards[0].playerName, "Asha");
         // The second history entry has no playerName, and it must stay empty instead of repeating
         // "Asha" from the entry before.
         EXPECT_EQ(r.cardHistory->playersDroppedCards[1].playerName, "");
         EXPECT_EQ(r.cardHistory->playersDroppedCards[1].droppedCards, (Strings{"9C"}));
         EXPECT_EQ(r.firstFoldPoints, 20);
         EXPECT_EQ(r.lateFoldPoints, 40);
         EXPECT_TRUE(r.isPoolRummy);
         // Absent in the fixture while isPoolRummy is true: the two flags are read separately and
         // neither is worked out from the other.
         EXPECT_FALSE(r.isDealRummy);
         // InfoKeys has three entries and InfoValues two, and both lengths survive. Decoding does
         // not pair, pad or cut the lists, so code that walks them together by index has to stop
         // at the shorter one.
         EXPECT_EQ(r.InfoKeys.size(), 3u);
         EXPECT_EQ(r.InfoValues.size(), 2u);
         EXPECT_EQ(r.totalRewardAmount, "90.00");
         EXPECT_EQ(r.roundIndex, 2);
         EXPECT_EQ(r.AlertClockTime, 5);
         EXPECT_EQ(r.gameHistoryId, 77);
       }},
      {"board_update answer with the result on display",
       R"({"type":"board_update","players":[{"playerServerId":"c-2","PlayerCardGroups13":"g13",)"
       R"("PlayerCardGroups14":"g14"}],"isShowingResult":true,"roundIndex":3,"resultJson":")" +
           escapedResult + R"("})",
       [&result](const std::string& json) {
         // The result message is read in two steps. The outer decode yields resultJson as plain
         // text with its escapes removed, and only the second decode further down turns that text
         // into an UpdateResult. The capture by reference is sound because result is a local of
         // the test that outlives the runAll call.
         const auto r = decode<TableUpdate>(json);
         EXPECT_EQ(r.type, "board_update");
         ASSERT_EQ(r.players.size(), 1u);
         EXPECT_EQ(r.players[0].PlayerCardGroups14, "g14");
         EXPECT_TRUE(r.isShowingResult);
         EXPECT_EQ(r.resultJson, result) << "the nested text arrives as it was sent";
         EXPECT_FALSE(r.cardHistory) << "absent object";
         // value_or lets a reader treat an absent history as an empty one, with no separate
         // presence check.
         EXPECT_TRUE(r.cardHistory.value_or(CardHistory{}).openDeck.empty());
         // The nested text is a full message with its own type and roundIndex. Here both levels
         // say round 3, but they are separate fields of separate records.
         const auto shown = decode<UpdateResult>(r.resultJson);
         EXPECT_EQ(shown.type, "update_result");
         EXPECT_TRUE(shown.isGameOver);
         EXPECT_EQ(shown.roundIndex, 3);
         ASSERT_EQ(shown.players.size(), 1u);
         EXPECT_EQ(shown.players[0].playerResult, "Winner");
         EXPECT_EQ(shown.players[0].amount, "120.50");
         // Order and the closing 0 are kept, so a zero in the list is a real entry and not a sign
         // of a missing one.
         EXPECT_EQ(shown.players[0].validCardgroupIdList, (std::vector<int>{1, 2, 0}));
       }},
      {"board_update answer with nothing but the type", R"({"type":"board_update"})",
       [](const std::string& json) {
         // The smallest message that still decodes. Missing keys are no error, so a reader cannot
         // tell a roundIndex that was sent as 0 from one that was not sent at all.
         const auto r = decode<TableUpdate>(json);
         EXPECT_TRUE(r.players.empty());
         EXPECT_EQ(r.resultJson, "");
         EXPECT_FALSE(r.isShowingResult);
         EXPECT_EQ(r.roundIndex, 0);
       }},
      {"update_result",
       R"({"type":"update_result","players":[{"playerServerId":"c-2","playerName":"Asha","playerResult":"-",)"
       R"("TotalPoints":101,"totalAmount":"-30","isPlayerFold":true,"balanceDataList":[{"roundIndex":2,)"
       R"("reward":"200","isWon":true,"isCollectAllowed":true}]}],"jokerCards":["5H"],"papluCards":["6H"],)"
       R"("isPoolRummyCompleted":true,"isSplittingReward":true,"roundIndex":2})",
       [](const std::string& json) {
         // The same record that is read from resultJson above, this time arriving as a message of
         // its own.
         const auto r = decode<UpdateResult>(json);
         ASSERT_EQ(r.players.size(), 1u);
         EXPECT_EQ(r.players[0].playerResult, "-");
         EXPECT_EQ(r.players[0].TotalPoints, 101);
         // The sign is part of the text: "-30" stays a string, and any arithmetic is left to the
         // reader of the record.
         EXPECT_EQ(r.players[0].totalAmount, "-30");
         EXPECT_TRUE(r.players[0].isPlayerFold);
         ASSERT_EQ(r.players[0].balanceDataList.size(), 1u);
         EXPECT_TRUE(r.players[0].balanceDataList[0].isCollectAllowed);
         EXPECT_EQ(r.players[0].balanceDataList[0].reward, "200");
         EXPECT_EQ(r.jokerCards, (Strings{"5H"}));
         // isGameOver is absent although isPoolRummyCompleted is true. The flags are independent,
         // so code that cares about both has to look at both.
         EXPECT_FALSE(r.isGameOver);
         EXPECT_TRUE(r.isPoolRummyCompleted);
         EXPECT_FALSE(r.isDealRummyCompleted);
         EXPECT_EQ(r.roundIndex, 2);
       }},
  });
}

// The five clocks share one record; each message carries only some keys.
TEST(TableRecordDecode, Clocks) {
  // One fixture and the values expected from it. Keys the message lacks are listed as "" or 0, so
  // every field is checked for every clock.
  struct ClockCase {
    const char* json;
    const char* playerId;
    int clockTime;
    int totalTime;
    const char* playerName;
    int deckCount;
  };
  // Rows are filled by position, and clockTime and totalTime are both ints, so swapping them would
  // still compile. The last row is the spelling check: totaltime 99 and playerid c-9 differ from
  // Totaltime and PlayerId only in case, so they are ignored and the row expects 0 and "".
  const ClockCase cases[] = {
      {R"({"type":"clock","PlayerId":"c-2","ClockTime":25,"Totaltime":30,"PlayerName":"Asha","deckCount":51})", "c-2",
       25, 30, "Asha", 51},
      {R"({"type":"finish_clock","PlayerId":"c-2","ClockTime":9,"Totaltime":45,"PlayerName":"Asha"})", "c-2", 9, 45,
       "Asha", 0},
      {R"({"type":"declare_clock","ClockTime":12,"Totaltime":30})", "", 12, 30, "", 0},
      {R"({"type":"inactive_clock","PlayerId":"c-3","ClockTime":4})", "c-3", 4, 0, "", 0},
      {R"({"type":"wait_clock","ClockTime":7,"totaltime":99,"playerid":"c-9"})", "", 7, 0, "", 0},
  };
  for (const auto& c : cases) {
    // Adds the fixture text to any failure in this pass of the loop; without it the five rows
    // would fail with the same line and no hint of which clock was read.
    SCOPED_TRACE(c.json);
    const auto r = decode<Clock>(c.json);
    EXPECT_EQ(r.PlayerId, c.playerId);
    EXPECT_EQ(r.ClockTime, c.clockTime);
    EXPECT_EQ(r.Totaltime, c.totalTime);
    EXPECT_EQ(r.PlayerName, c.playerName);
    EXPECT_EQ(r.deckCount, c.deckCount);
  }
}

// Messages every seat reads, and the session's small messages.
TEST(TableRecordDecode, SeatAndSessionMessages) {
  // Several message types share a record, so a case shows which keys its own message fills.
  // Spelling belongs to the record: close_msg reads MSg and private_close_room reads msg, and each
  // of those fixtures also carries the other spelling with a wrong text, which would show up if
  // case were ignored.
  runAll({
      {"draw_card",
       std::string(R"({"type":"draw_card","ConnectionId":"c-2","playerId":"c-2","CardFromDeck":"QD",)") +
           R"("cardGroups":"g","isDrawFromDeck":false,"droppedCards":["4S"],"cardHistory":)" + kHistory + "}",
       [](const std::string& json) {
         const auto r = decode<MadePlay>(json);
         EXPECT_EQ(r.playerId, "c-2");
         EXPECT_EQ(r.CardFromDeck, "QD");
         EXPECT_EQ(r.cardGroups, "g");
         EXPECT_FALSE(r.isDrawFromDeck);
         EXPECT_EQ(r.droppedCards, (Strings{"4S"}));
         ASSERT_TRUE(r.cardHistory);
         EXPECT_EQ(r.cardHistory->playersDroppedCards.size(), 2u);
       }},
      {"update_cardgroup, extra keys ignored",
       R"({"type":"update_cardgroup","playerId":"c-3","cardGroups":"{\"LLData\":[\"AH\"]}_","cardpos":"0_0"})",
       [](const std::string& json) {
         // update_cardgroup is read with the same record as draw_card. It has no drawn card and no
         // history, so those fields stay empty, and its cardpos key is dropped because MadePlay
         // does not take it.
         const auto r = decode<MadePlay>(json);
         EXPECT_EQ(r.playerId, "c-3");
         // The escaped quotes come back as plain ones. With the underscore after the closing brace
         // the value is not valid JSON by itself, so it has to be carried as text and not parsed
         // along with the message.
         EXPECT_EQ(r.cardGroups, R"({"LLData":["AH"]}_)");
         EXPECT_EQ(r.CardFromDeck, "");
         EXPECT_FALSE(r.cardHistory);
       }},
      {"drop_card",
       R"({"type":"drop_card","playerId":"c-2","Cardname":"KS","cardpos":"2_0","isDragged":true,"droppedCards":["KS"]})",
       [](const std::string& json) {
         const auto r = decode<CardRemove>(json);
         EXPECT_EQ(r.Cardname, "KS");
         // The position is one text with an underscore inside, passed through whole; decoding does
         // not split it into numbers.
         EXPECT_EQ(r.cardpos, "2_0");
         EXPECT_TRUE(r.isDragged);
         EXPECT_EQ(r.droppedCards, (Strings{"KS"}));
         EXPECT_FALSE(r.cardHistory);
       }},
      {"finish_cards accepted: declare now",
       R"({"type":"finish_cards","playerId":"c-2","Cardname":"KS","cardpos":"1_3","isGameOver_Declare":true})",
       [](const std::string& json) {
         const auto r = decode<FinishCards>(json);
         EXPECT_EQ(r.playerId, "c-2");
         EXPECT_TRUE(r.isGameOver_Declare);
         EXPECT_FALSE(r.isDragged);
         EXPECT_EQ(r.cardpos, "1_3");
       }},
      {"drop_player after a wrong declaration",
       std::string(R"({"type":"drop_player","playerId":"c-3","cardGroups":"g","points":80,"isInvalidDeclare":true,)") +
           R"("droppedCards":[],"cardHistory":)" + kHistory + "}",
       [](const std::string& json) {
         const auto r = decode<DropPlayer>(json);
         EXPECT_EQ(r.playerId, "c-3");
         EXPECT_TRUE(r.isInvalidDeclare);
         EXPECT_EQ(r.points, 80);
         // An explicit empty list, which gives the same empty vector as a missing key or, in the
         // fold_player case, a null.
         EXPECT_TRUE(r.droppedCards.empty());
         ASSERT_TRUE(r.cardHistory);
         EXPECT_EQ(r.cardHistory->openDeck, (Strings{"5D", "9C"}));
       }},
      {"rejoin_player", R"({"type":"rejoin_player","playerId":"c-3"})",
       [](const std::string& json) {
         // rejoin_player reuses the DropPlayer record with only playerId filled, so the record
         // alone does not say whether a player dropped or came back; the message type does.
         const auto r = decode<DropPlayer>(json);
         EXPECT_EQ(r.playerId, "c-3");
         EXPECT_FALSE(r.isInvalidDeclare);
         EXPECT_EQ(r.cardGroups, "");
       }},
      {"fold_player", R"({"type":"fold_player","playerId":"c-2","cardGroups":"g","points":20,"droppedCards":null})",
       [](const std::string& json) {
         const auto r = decode<FoldRound>(json);
         EXPECT_EQ(r.points, 20);
         EXPECT_FALSE(r.isInvalidDeclare);
         EXPECT_TRUE(r.droppedCards.empty()) << "null reads as empty";
       }},
      {"player_left, key spelled in another case", R"({"type":"player_left","PlayerId":"c-3"})",
       [](const std::string& json) { EXPECT_EQ(decode<PlayerLeft>(json).playerId, ""); }},
      {"player_left", R"({"type":"player_left","playerId":"c-3"})",
       [](const std::string& json) { EXPECT_EQ(decode<PlayerLeft>(json).playerId, "c-3"); }},
      {"split_reward_allowed", R"({"type":"split_reward_allowed","playerId":"c-2","rewardAmount":"45.25"})",
       [](const std::string& json) {
         // Both split messages use this record. The amount is present in split_reward_allowed and
         // absent in split_reward, where it reads as empty text.
         const auto r = decode<SplitReward>(json);
         EXPECT_EQ(r.playerId, "c-2");
         EXPECT_EQ(r.rewardAmount, "45.25");
       }},
      {"split_reward", R"({"type":"split_reward","playerId":"c-3"})",
       [](const std::string& json) {
         const auto r = decode<SplitReward>(json);
         EXPECT_EQ(r.playerId, "c-3");
         EXPECT_EQ(r.rewardAmount, "");
       }},
      {"animate_declare",
       R"({"type":"animate_declare","playerId":"c-2","isWon":true,"isAnimateAllowed":true,)"
       R"("balanceData":{"roundIndex":1,"reward":"180","isWon":true,"isCollectAllowed":true}})",
       [](const std::string& json) {
         const auto r = decode<AnimateDeclare>(json);
         EXPECT_TRUE(r.isWon);
         // isLost and isDropped are not in the fixture. They stay false because their keys are
         // missing, not because isWon is true.
         EXPECT_FALSE(r.isLost);
         EXPECT_FALSE(r.isDropped);
         EXPECT_TRUE(r.isAnimateAllowed);
         // balanceData is a single optional object here, unlike balanceDataList in the player
         // entries, so it needs a presence check instead of a size check.
         ASSERT_TRUE(r.balanceData);
         EXPECT_EQ(r.balanceData->reward, "180");
         EXPECT_TRUE(r.balanceData->isCollectAllowed);
       }},
      {"apply_jodi", R"({"type":"apply_jodi","playerId":"c-2"})",
       [](const std::string& json) { EXPECT_EQ(decode<ApplyJodi>(json).playerId, "c-2"); }},
      {"update_first_turn", R"({"type":"update_first_turn","PlayerId":"c-2","isFirstTurn":true})",
       [](const std::string& json) {
         const auto r = decode<UpdateFirstTurn>(json);
         // This record spells the key PlayerId with a capital P, as the clocks do, while most
         // other seat messages use playerId. Unifying the spelling would make the field read as
         // empty.
         EXPECT_EQ(r.PlayerId, "c-2");
         EXPECT_TRUE(r.isFirstTurn);
       }},
      {"update_player_balance", R"({"type":"update_player_balance","playerId":"c-2","playerBalance":"1500.75"})",
       [](const std::string& json) {
         const auto r = decode<PlayerInfo>(json);
         EXPECT_EQ(r.playerBalance, "1500.75");
         EXPECT_EQ(r.playerToken, "");
       }},
      {"close_msg", R"({"type":"close_msg","MSg":"Table closed","msg":"not this one"})",
       [](const std::string& json) { EXPECT_EQ(decode<CloseMsg>(json).MSg, "Table closed"); }},
      {"private_close_room", R"({"type":"private_close_room","msg":"Host left","MSg":"not this one"})",
       [](const std::string& json) { EXPECT_EQ(decode<PrivateCloseRoom>(json).msg, "Host left"); }},
      {"check_room answer", R"({"type":"check_room","roomId":"r-9","isRoomExist":true})",
       [](const std::string& json) {
         const auto r = decode<CheckRoom>(json);
         EXPECT_EQ(r.roomId, "r-9");
         EXPECT_TRUE(r.isRoomExist);
         // Absent although isRoomExist is true: a room that exists says nothing about whether the
         // player was found in it.
         EXPECT_FALSE(r.isPlayerFound);
       }},
  });
}

// A message of the wrong shape fails as a whole with the key path, for the dispatch log.
TEST(TableRecordDecode, WrongShapesFailWithTheKeyPath) {
  // The expected path joins keys and zero-based list positions with dots, so players.1.avtarIndex
  // is the second player; the empty first player decodes without complaint. 2147483648 is one
  // above the largest 32-bit int, 2147483647, and must be refused instead of wrapping to a
  // negative round. resultJson has to be text: an object there is an error and is not turned back
  // into a string.
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"players":[{},{"avtarIndex":"x"}]})", "players.1.avtarIndex: expected a whole number, got a text"},
      {R"({"cardHistory":{"openDeck":"5D"}})", "cardHistory.openDeck: expected a list, got a text"},
      {R"({"roundIndex":2147483648})", "roundIndex: expected a whole number in range, got a number"},
      {R"({"resultJson":{"type":"update_result"}})", "resultJson: expected a text, got an object"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that each case starts with an empty text and cannot pass on the
    // error left by the one before.
    std::string error;
    // Calls fromJson directly instead of the decode helper, because here the failed result and its
    // error text are what is being checked.
    EXPECT_FALSE(tp::json::fromJson<TableUpdate>(c.json, &error)) << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
}

}  // namespace
