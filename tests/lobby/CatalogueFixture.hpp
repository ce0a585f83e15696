/*
 * Supplies lobby tests with two halves of one catalogue: the art a client is configured with and
 * the JSON text a back end would answer. The halves meet on hiddenName, so a name changed in one
 * must change in the other. The answer builder splices one shared column list into each variation
 * that has rooms, which keeps their columns identical. Both functions build fresh values on each
 * call.
 */
#pragma once
// A small catalogue as the back end answers it: three categories (one without games), four
// games (one without configured art, one without rooms), two variations for points rummy.

#include "app/GameData.hpp"

#include <string>
#include <vector>

namespace Velmora::test {

// Covers three of the four hidden names in catalogueAnswer(). no_art_game has no entry, and adding
// one would remove the case of a game without art.
inline std::vector<GameData> catalogueArt() {
  std::vector<GameData> art;
  for (const char* name : {"points_rummy", "pool_rummy", "closed_game"}) {
    GameData game;
    game.hiddenName = name;
    game.squareIcon = std::string(name) + "_square";
    game.roundIcon = std::string(name) + "_round";
    art.push_back(game);
  }
  return art;
}

// Columns: entry fee and players shown, the two times hidden, "play" the play cell (40%).
inline constexpr const char* kRoomParameters = R"([
  {"hiddenName":"entry_fee","displayName":"Entry Fee","isVisible":true,"isPlayInfo":false,"dimension":30},
  {"hiddenName":"max_players","displayName":"Players","isVisible":true,"isPlayInfo":false,"dimension":30},
  {"hiddenName":"min_players","displayName":"Min","isVisible":false,"isPlayInfo":false,"dimension":0},
  {"hiddenName":"remove_player_time","displayName":"Remove","isVisible":false,"isPlayInfo":false,"dimension":0},
  {"hiddenName":"room_destroy_time","displayName":"Destroy","isVisible":false,"isPlayInfo":false,"dimension":0},
  {"hiddenName":"play","displayName":"Play","isVisible":true,"isPlayInfo":true,"dimension":40}])";

// Row values match the columns by position, not by name: room 8's data 100, 2, 2, 30, 60, Play
// reads as entry_fee 100, max_players 2, min_players 2, remove_player_time 30, room_destroy_time
// 60 and play Play. A column added to kRoomParameters therefore needs a value at the same place in
// all four rooms.
inline std::string catalogueAnswer() {
  const std::string parameters = kRoomParameters;
  return std::string(R"({"status":true,"isValidSession":true,"message":"",
  "categories":[{"id":1,"name":"Rummy"},{"id":2,"name":"Tournaments"},{"id":3,"name":"Pool"}],
  "bundles":[{"id":10,"name":"points_bundle","androidUrl":"https://cdn.example/points","iosUrl":""},
             {"id":11,"name":"pool_bundle","androidUrl":"  ","iosUrl":""}],
  "games":[
    {"id":1,"hiddenName":"points_rummy","displayName":"Points Rummy","bundleId":10,"categoryId":[1],
     "keywords":["points","Rummy Classic"],
     "variations":[
       {"id":101,"displayName":"2 Players","roomParameters":)") +
         parameters + R"(,
        "rooms":[{"id":7,"data":["10","2","2","30","60","Play"]},{"id":8,"data":["100","2","2","30","60","Play"]}]},
       {"id":102,"displayName":"6 Players","roomParameters":)" +
         parameters + R"(,
        "rooms":[{"id":9,"data":["5","6","2","30","60","Play"]}]},
       {"id":103,"displayName":"Empty","roomParameters":[],"rooms":[]}]},
    {"id":2,"hiddenName":"pool_rummy","displayName":"Pool Rummy","bundleId":11,"categoryId":[1,3],
     "keywords":["pool"],
     "variations":[{"id":201,"displayName":"101 Pool","roomParameters":)" +
         parameters + R"(,
        "rooms":[{"id":21,"data":["0","6","2","30","60","Join"]}]}]},
    {"id":3,"hiddenName":"no_art_game","displayName":"No Art","bundleId":10,"categoryId":[1],"keywords":["art"],
     "variations":[]},
    {"id":4,"hiddenName":"closed_game","displayName":"Closed","bundleId":10,"categoryId":[3],"keywords":[],
     "variations":[{"id":401,"displayName":"None","roomParameters":[],"rooms":[]}]}]})";
}

}  // namespace Velmora::test
