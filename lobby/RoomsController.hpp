#pragma once

#include "lobby/LobbyPanel.hpp"

#include "api/records/GetGameDetails.hpp"
#include "engine/core/Routine.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tp::engine {
class GameObject;
}

namespace Velmora {

// What a play press asks the matchmaker for: the room's row as a map, and the numbers read
// from it (with their defaults when a key is missing; the defaults are not written to the map).
struct FindRoomRequest {
  std::map<std::string, std::string> parameters;
  int minPlayers = 1;
  int maxPlayers = 2;
  int playerRemoveTime = 0;
  int timeToDestroy = 0;
  double entryFee = 0;

  // Every parameter's hiddenName with the room's value at its position (the first of a name
  // wins), then "variation_id", "room_id" and "wait_time" where the parameters have none.
  [[nodiscard]] static FindRoomRequest From(const APIClasses::GetGameDetails_Room& room,
                                            const std::vector<APIClasses::GetGameDetails_RoomParameter>& parameters,
                                            int variationId, float waitTime);
};

// One variation tab of the room list ("Variation_<id>").
// Thread safety: main thread only.
class VariationBoxController final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::GameObject> DefaultObj;
  tp::engine::Ref<tp::engine::GameObject> SelectedObj;
  tp::engine::Ref<tp::engine::Text> DefaultTitle;
  tp::engine::Ref<tp::engine::Text> SelectedTitle;
  APIClasses::GetGameDetails_Variation Variation;
  std::function<void()> selectAction;

  static void Build(tp::engine::GameObject& root);
  void OnSelectVariation();
  void SetSelected(bool selected);
};

// A heading cell, a text cell and a play cell of the room table; each is given its width.
class HeadingTextController final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::Text> Title;
  static void Build(tp::engine::GameObject& root);
  void SetData(float width, const std::string& title);
};
class DataTextController final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::Text> Value;
  static void Build(tp::engine::GameObject& root);
  void SetData(float width, const std::string& value);
};
class DataPlayController final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::Text> Value;
  std::function<void()> selectAction;
  static void Build(tp::engine::GameObject& root);
  void SetData(float width, const std::string& value, std::function<void()> action);
  void OnClickPlayBtn();
};

// One room row ("Room_<index>"): a cell per visible column, then the play cell.
// Thread safety: main thread only.
class RoomDataRowController final : public tp::engine::Behaviour {
 public:
  static constexpr const char* kInsufficientBalanceMessage = "Insufficient Balance.";

  tp::engine::Ref<tp::engine::GameObject> DataParent;

  static void Build(tp::engine::GameObject& root);
  void SetData(const APIClasses::GetGameDetails_Room& room,
               const std::vector<APIClasses::GetGameDetails_RoomParameter>& parameters, int variationId);
  // The play press: the balance and master-connection checks, then the room search.
  void OnSelectRoom(const APIClasses::GetGameDetails_Room& room,
                    const std::vector<APIClasses::GetGameDetails_RoomParameter>& parameters, int variationId);
};

// The room list of one game: its variations as tabs (the strip only for two or more) and,
// for the chosen one, a table built from the server's room parameters: one column per visible
// parameter, widths in percent, and a play cell per room.
// Thread safety: main thread only.
class RoomsController final : public LobbyPanel {
 public:
  tp::engine::Ref<tp::engine::Text> Balance;
  tp::engine::Ref<tp::engine::Image> GameIcon;
  tp::engine::Ref<tp::engine::Text> GameName;
  tp::engine::Ref<tp::engine::GameObject> ContentRect;
  tp::engine::Ref<tp::engine::GameObject> VariationsObj;
  tp::engine::Ref<tp::engine::GameObject> VariationBox_Parent;
  tp::engine::Ref<tp::engine::GameObject> HeadingRect;
  tp::engine::Ref<tp::engine::GameObject> Heading_Parent;
  tp::engine::Ref<tp::engine::GameObject> DataRect;
  tp::engine::Ref<tp::engine::GameObject> Row_Parent;
  std::vector<tp::engine::Ref<VariationBoxController>> VariationControllers;
  std::string howToPlayUrl;

  static RoomsController& Build(tp::engine::GameObject& parent);

  void SetData(const APIClasses::GetGameDetails_Game& game);
  void OnSelectVariations(VariationBoxController& controller);
  void SetHeading(const std::vector<APIClasses::GetGameDetails_RoomParameter>& parameters);
  void SetRooms(const std::vector<APIClasses::GetGameDetails_Room>& rooms,
                const std::vector<APIClasses::GetGameDetails_RoomParameter>& parameters, int variationId);
  void OnClickTxnHistory();
  void OnClickHowToPlay();

 protected:
  void OnDisplayed() override;

 private:
  tp::engine::Routine _SetData(APIClasses::GetGameDetails_Game game);
};

}  // namespace Velmora
