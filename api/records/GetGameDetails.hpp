#pragma once
// The game catalogue: categories, bundles, games, variations and rooms (GET Games/GetGameDetails).

#include "api/records/BackendJsonStyle.hpp"
#include "api/records/BaseOutput.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>
#include <vector>

namespace Velmora::APIClasses {

// A lobby heading.
struct GetGameDetails_Category {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;
  std::string name;
};
BOOST_DESCRIBE_STRUCT(GetGameDetails_Category, (), (id, name))

// A downloadable art bundle.
struct GetGameDetails_Bundle {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;
  std::string name;  // cache key
  std::string androidUrl;
  std::string iosUrl;
};
BOOST_DESCRIBE_STRUCT(GetGameDetails_Bundle, (), (id, name, androidUrl, iosUrl))

// One column of a room table.
struct GetGameDetails_RoomParameter {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;
  std::string hiddenName;   // key of the value in the room search, e.g. "entry_fee"
  std::string displayName;  // column heading
  bool isVisible = false;
  bool isPlayInfo = false;  // the play button column
  int dimension = 0;        // width in percent of the row
  std::string value;        // not read
};
BOOST_DESCRIBE_STRUCT(GetGameDetails_RoomParameter, (),
                      (id, hiddenName, displayName, isVisible, isPlayInfo, dimension, value))

// One room (row): a value per room parameter.
struct GetGameDetails_Room {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;                     // sent as "room_id"
  std::vector<std::string> data;  // in the order of roomParameters
};
BOOST_DESCRIBE_STRUCT(GetGameDetails_Room, (), (id, data))

// A playable variant of a game.
struct GetGameDetails_Variation {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;  // sent as "variation_id"
  std::string hiddenName;
  std::string displayName;
  std::vector<int> categoryId;
  std::vector<std::string> keywords;
  std::vector<GetGameDetails_RoomParameter> roomParameters;
  std::vector<GetGameDetails_Room> rooms;
};
BOOST_DESCRIBE_STRUCT(GetGameDetails_Variation, (),
                      (id, hiddenName, displayName, categoryId, keywords, roomParameters, rooms))

// A game of the catalogue.
struct GetGameDetails_Game {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;              // also the gameId of statistics and transactions
  std::string hiddenName;  // matches a configured GameData
  std::string displayName;
  int bundleId = 0;
  std::vector<int> categoryId;
  std::vector<std::string> keywords;  // search words
  std::vector<GetGameDetails_Variation> variations;
};
BOOST_DESCRIBE_STRUCT(GetGameDetails_Game, (),
                      (id, hiddenName, displayName, bundleId, categoryId, keywords, variations))

// Answer of GetGameDetails.
struct GetGameDetails_Output : BaseOutput {
  std::vector<GetGameDetails_Category> categories;
  std::vector<GetGameDetails_Bundle> bundles;
  std::vector<GetGameDetails_Game> games;
};
BOOST_DESCRIBE_STRUCT(GetGameDetails_Output, (BaseOutput), (categories, bundles, games))

}  // namespace Velmora::APIClasses
