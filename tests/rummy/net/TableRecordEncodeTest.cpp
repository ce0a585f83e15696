// Outgoing table messages: every key written, exact spelling, unset values as null/0/false,
// and the sender's connection id set when the record is made.

#include "rummy/net/AnimateDeclare.hpp"
#include "rummy/net/ApplyJodi.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/CheckRoom.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/CloseMsg.hpp"
#include "rummy/net/DeclareCards.hpp"
#include "rummy/net/DropPlayer.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/FoldRound.hpp"
#include "rummy/net/GameSyncTime.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/MakeOutgoing.hpp"
#include "rummy/net/PlayerInfo.hpp"
#include "rummy/net/PlayerLeft.hpp"
#include "rummy/net/PrivateCloseRoom.hpp"
#include "rummy/net/SplitReward.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/TableUpdate.hpp"
#include "rummy/net/UpdateCardGroup.hpp"
#include "rummy/net/UpdateFirstTurn.hpp"
#include "rummy/net/UpdateResult.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace Velmora::Rummy;
using tp::json::toJson;

// Stands for the connection id in every record built by make, and most cases also put it in the
// player field. The two are still separate keys: make fills only ConnectionId, and the player
// field stays null unless the case sets it.
const std::string kId = "c-7";
// Plain text as a sender holds it, with an underscore after the JSON part. The constant below is
// the same value with quotes and escapes added by hand, so that the writer's escaping is checked
// against a fixed text; change both together.
const std::string kGroups = R"({"LLData":["AH","2H","3H"]}_)";
// kGroups as it appears inside a JSON string.
const std::string kGroupsJson = R"("{\"LLData\":[\"AH\",\"2H\",\"3H\"]}_")";

// Builds a record with its type and the test's connection id already set, which is why no case
// assigns either one. T appears only in the return type and cannot be deduced, so each call has to
// name the record.
template <class T>
T make(const char* type) {
  return makeOutgoing<T>(type, kId);
}

// The record is built and written only when encode is called in the loop, and name is what
// identifies the case in a failure. expected is a std::string because some of the texts are joined
// from literals and kGroupsJson.
struct EncodeCase {
  const char* name;
  std::function<std::string()> encode;
  std::string expected;
};

// Messages the client sends, filled as the senders fill them.
TEST(TableRecordEncode, OutgoingMessagesWriteEveryKeyExactly) {
  // The comparison is on the whole text, so it fixes the order of the keys as well as their names
  // and values: adding, renaming or moving a field in a record breaks its case. type and
  // ConnectionId come first, and the board_update request and gameover are nothing but those two,
  // written from ServerBase itself.
  const EncodeCase cases[] = {
      {"table_info",
       [] {
         // Only playerId is filled, so the expected text shows each kind of unset value: null for
         // texts, lists and the history object, 0 for numbers and false for flags. Nothing is left
         // out for being empty.
         auto r = make<TableInfo>("table_info");
         r.playerId = kId;
         return toJson(r);
       },
       R"({"type":"table_info","ConnectionId":"c-7","players":null,"StartToken":null,"roomId":null,)"
       R"("playerId":"c-7","jokerCards":null,"papluCards":null,"droppedCards":null,"cardHistory":null,)"
       R"("firstFoldPoints":0,"lateFoldPoints":0,"isPoolRummy":false,"isDealRummy":false,"resultJson":null,)"
       R"("isShowingResult":false,"isPreparingGame":false,"isDeductAllowed":false,"deductAmount":null,)"
       R"("InfoKeys":null,"InfoValues":null,"totalRewardAmount":null,"roundIndex":0,"AlertClockTime":0,)"
       R"("gameHistoryId":0})"},
      {"update_player_info",
       [] {
         // The one case where the player id differs from the connection id, "u-42" against "c-7",
         // so a mix-up of the two keys would show in the output.
         auto r = make<PlayerInfo>("update_player_info");
         r.playerId = "u-42";
         r.playerToken = "tok";
         return toJson(r);
       },
       R"({"type":"update_player_info","ConnectionId":"c-7","playerId":"u-42","playerToken":"tok","playerBalance":null})"},
      {"player_connected",
       [] {
         auto r = make<GameSyncTime>("player_connected");
         // Spelled PlayerID in this record, with both last letters in capitals, and it must go out
         // exactly that way.
         r.PlayerID = kId;
         return toJson(r);
       },
       R"({"type":"player_connected","ConnectionId":"c-7","PlayerID":"c-7"})"},
      {"board_update request", [] { return toJson(make<ServerBase>("board_update")); },
       R"({"type":"board_update","ConnectionId":"c-7"})"},
      {"gameover", [] { return toJson(make<ServerBase>("gameover")); }, R"({"type":"gameover","ConnectionId":"c-7"})"},
      {"player_left",
       [] {
         auto r = make<PlayerLeft>("player_left");
         r.playerId = kId;
         return toJson(r);
       },
       R"({"type":"player_left","ConnectionId":"c-7","playerId":"c-7"})"},
      {"draw_card",
       [] {
         // A draw request names no card: CardFromDeck stays unset and is written as null, while
         // isDrawFromDeck tells where the card is to come from.
         auto r = make<MadePlay>("draw_card");
         r.playerId = kId;
         r.isDrawFromDeck = true;
         // The groups go out as one JSON string with their inner quotes escaped, not as a nested
         // object, which matches the way the decode tests read them back.
         r.cardGroups = kGroups;
         return toJson(r);
       },
       R"({"type":"draw_card","ConnectionId":"c-7","playerId":"c-7","CardFromDeck":null,"cardGroups":)" + kGroupsJson +
           R"(,"isDrawFromDeck":true,"droppedCards":null,"is14":false,"cardHistory":null})"},
      {"drop_card",
       [] {
         // The output follows the record's own order, not the order of these assignments: cardpos
         // is set before isDragged here but written after it, and Cardname comes ahead of
         // playerId.
         auto r = make<CardRemove>("drop_card");
         r.playerId = kId;
         r.Cardname = "KS";
         r.cardpos = "2_0";
         r.isDragged = true;
         r.is14 = true;
         r.cardGroups = kGroups;
         return toJson(r);
       },
       R"({"type":"drop_card","ConnectionId":"c-7","Cardname":"KS","playerId":"c-7","cardGroups":)" + kGroupsJson +
           R"(,"isDragged":true,"cardpos":"2_0","droppedCards":null,"is14":true,"cardHistory":null})"},
      {"finish_cards",
       [] {
         // isGameOver_Declare is left alone and goes out as false; the decode tests show the same
         // message type arriving with it set to true. Unlike CardRemove, this record has no is14
         // or droppedCards key.
         auto r = make<FinishCards>("finish_cards");
         r.playerId = kId;
         r.Cardname = "KS";
         r.cardpos = "1_3";
         r.cardGroups = kGroups;
         return toJson(r);
       },
       R"({"type":"finish_cards","ConnectionId":"c-7","Cardname":"KS","playerId":"c-7","cardGroups":)" + kGroupsJson +
           R"(,"isDragged":false,"cardpos":"1_3","isGameOver_Declare":false})"},
      {"update_card_group with no card placed",
       [] {
         // With cardpos unset the key is still written, as null. A placed card would give a text
         // such as the "2_0" in the drop_card case.
         auto r = make<UpdateCardGroup>("update_card_group");
         r.playerId = kId;
         r.cardGroups = kGroups;
         return toJson(r);
       },
       R"({"type":"update_card_group","ConnectionId":"c-7","playerId":"c-7","cardGroups":)" + kGroupsJson +
           R"(,"is14":false,"cardpos":null})"},
      {"fold_player",
       [] {
         auto r = make<FoldRound>("fold_player");
         r.playerId = kId;
         r.cardGroups = kGroups;
         // A number is written without quotes, in contrast to the amounts, which are texts. If
         // this were not set, the message would carry 0 points.
         r.points = 80;
         return toJson(r);
       },
       R"({"type":"fold_player","ConnectionId":"c-7","playerId":"c-7","cardGroups":)" + kGroupsJson +
           R"(,"points":80,"isInvalidDeclare":false,"droppedCards":null,"cardHistory":null})"},
      {"declare_cards",
       [] {
         // The players list belongs to the record even though this case does not fill it, so it is
         // written as null and not dropped.
         auto r = make<DeclareCards>("declare_cards");
         r.playerId = kId;
         r.cardGroups = kGroups;
         return toJson(r);
       },
       R"({"type":"declare_cards","ConnectionId":"c-7","playerId":"c-7","cardGroups":)" + kGroupsJson +
           R"(,"players":null})"},
      {"apply_jodi",
       [] {
         auto r = make<ApplyJodi>("apply_jodi");
         r.playerId = kId;
         return toJson(r);
       },
       R"({"type":"apply_jodi","ConnectionId":"c-7","playerId":"c-7"})"},
      {"split_reward",
       [] {
         // rewardAmount is unset and written as null; on the way in, the decode tests show a
         // split_reward without that key giving an empty text.
         auto r = make<SplitReward>("split_reward");
         r.playerId = kId;
         return toJson(r);
       },
       R"({"type":"split_reward","ConnectionId":"c-7","playerId":"c-7","rewardAmount":null})"},
      {"check_room",
       [] {
         // Sends the room alone. The two flags are part of the same record and go out as false,
         // which here means unset and not an answer about the room.
         auto r = make<CheckRoom>("check_room");
         r.roomId = "r-9";
         return toJson(r);
       },
       R"({"type":"check_room","ConnectionId":"c-7","roomId":"r-9","isRoomExist":false,"isPlayerFound":false})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.encode(), c.expected) << c.name;
}

// Records the client only receives, written empty: the full key set of each.
TEST(TableRecordEncode, InboundRecordsHaveExactlyTheseKeys) {
  // Kept outside the table because its lambda captures by reference and runs only in the loop at
  // the end, so the object has to live until then.
  Velmora::Rummy::ServerResponses::CardHistory history;
  history.openDeck = {"5D"};
  // Filled by position: player id, player name, dropped cards. The empty name is written as null,
  // while the list with one card is written as a list, so one entry covers both forms inside a
  // nested object.
  history.playersDroppedCards.push_back({kId, "", {"5D"}});
  // TableUpdate and TableInfo are close but not equal: isDeductAllowed, deductAmount and
  // AlertClockTime appear only in the table_info text above. PlayerData, BalanceData and
  // CardHistory are parts of other messages, so they are built without make and have no type or
  // ConnectionId key.
  const EncodeCase cases[] = {
      {"TableUpdate", [] { return toJson(make<TableUpdate>("board_update")); },
       R"({"type":"board_update","ConnectionId":"c-7","players":null,"StartToken":null,"roomId":null,)"
       R"("playerId":null,"jokerCards":null,"papluCards":null,"droppedCards":null,"cardHistory":null,)"
       R"("firstFoldPoints":0,"lateFoldPoints":0,"isPoolRummy":false,"isDealRummy":false,"resultJson":null,)"
       R"("isShowingResult":false,"isPreparingGame":false,"InfoKeys":null,"InfoValues":null,)"
       R"("totalRewardAmount":null,"roundIndex":0,"gameHistoryId":0})"},
      {"Clock", [] { return toJson(make<Clock>("clock")); },
       R"({"type":"clock","ConnectionId":"c-7","PlayerId":null,"ClockTime":0,"Totaltime":0,"PlayerName":null,"deckCount":0})"},
      {"UpdateResult", [] { return toJson(make<UpdateResult>("update_result")); },
       R"({"type":"update_result","ConnectionId":"c-7","players":null,"jokerCards":null,"papluCards":null,)"
       R"("isGameOver":false,"isPoolRummyCompleted":false,"isSplittingReward":false,"isDealRummyCompleted":false,)"
       R"("roundIndex":0})"},
      {"DropPlayer", [] { return toJson(make<DropPlayer>("drop_player")); },
       R"({"type":"drop_player","ConnectionId":"c-7","playerId":null,"cardGroups":null,"points":0,)"
       R"("isInvalidDeclare":false,"droppedCards":null,"cardHistory":null})"},
      {"AnimateDeclare", [] { return toJson(make<AnimateDeclare>("animate_declare")); },
       R"({"type":"animate_declare","ConnectionId":"c-7","playerId":null,"isWon":false,"isLost":false,)"
       R"("isDropped":false,"isAnimateAllowed":false,"balanceData":null})"},
      {"UpdateFirstTurn", [] { return toJson(make<UpdateFirstTurn>("update_first_turn")); },
       R"({"type":"update_first_turn","ConnectionId":"c-7","PlayerId":null,"isFirstTurn":false})"},
      {"CloseMsg", [] { return toJson(make<CloseMsg>("close_msg")); },
       R"({"type":"close_msg","ConnectionId":"c-7","MSg":null})"},
      {"PrivateCloseRoom", [] { return toJson(make<PrivateCloseRoom>("private_close_room")); },
       R"({"type":"private_close_room","ConnectionId":"c-7","msg":null})"},
      {"PlayerData", [] { return toJson(PlayerData{}); },
       R"({"playerName":null,"playerServerId":null,"playerBalance":null,"playerToken":null,"playerPicData":null,)"
       R"("avtarIndex":0,"PlayerIndex":0,"TotalPoints":0,"playerCards":null,"isBot":false,)"
       R"("PlayerCardGroups13":null,"PlayerCardGroups14":null,"points":0,"isDropped":false,"isPlayerFold":false,)"
       R"("isAutodeclare":false,"isPlayerDeclared":false,"isFirstPlayer":false,"isFirstTurn":false,)"
       R"("StartCard":null,"playerResult":null,"amount":null,"totalAmount":null,"balanceDataList":null,)"
       R"("validCardgroupIdList":null,"isJodiAvailable":false})"},
      {"BalanceData", [] { return toJson(BalanceData{}); },
       R"({"roundIndex":0,"entryFee":null,"deductAmount":null,"reward":null,"isWon":false,)"
       R"("isCollectAllowed":false,"isDeductAllowed":false})"},
      {"CardHistory", [&] { return toJson(history); },
       R"({"openDeck":["5D"],"playersDroppedCards":[{"playerId":"c-7","playerName":null,"droppedCards":["5D"]}]})"},
  };
  // EXPECT, not ASSERT, so one changed record does not hide the results of those after it.
  for (const auto& c : cases) EXPECT_EQ(c.encode(), c.expected) << c.name;
}

}  // namespace
