#pragma once

#include "lobby/LobbyPanel.hpp"

#include "api/records/GetOfferDetails.hpp"
#include "engine/core/Routine.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class SelectableBox;
class ServicesNavigation;
using OfferBoxController = SelectableBox;
using RoomBoxController = SelectableBox;

// The offers: bonus rooms with a reward per number of games, prize rooms with their periodic
// prizes, and the past winners, in three tabs. The offers are fetched each time it shows.
// Rooms for two players ("2P" in the name) are not offered here.
// Thread safety: main thread only.
class OffersController final : public LobbyPanel {
 public:
  using PrizeLine = std::pair<std::string, std::string>;  // title, description

  explicit OffersController(ServicesNavigation& navigation) : navigation_(navigation) {}

  tp::engine::Ref<tp::engine::Text> Balance;
  tp::engine::Ref<tp::engine::GameObject> Bonus;
  tp::engine::Ref<tp::engine::GameObject> Prizes;
  tp::engine::Ref<tp::engine::GameObject> Winners;
  std::vector<OfferBoxController*> OfferBoxes;  // Bonus, Prizes, Winners
  tp::engine::Ref<tp::engine::GameObject> RoomBoxBonus_Parent;
  tp::engine::Ref<tp::engine::GameObject> RoomBoxPrizes_Parent;
  tp::engine::Ref<tp::engine::GameObject> BonusRow_Parent;
  tp::engine::Ref<tp::engine::GameObject> PrizeRow_Parent;
  tp::engine::Ref<tp::engine::GameObject> WinnerRow_Parent;
  std::vector<RoomBoxController*> BonusRoomControllers;
  std::vector<RoomBoxController*> PrizesRoomControllers;

  void SetData();
  void LoadBonus();
  void LoadPrize();
  void LoadWinners();
  void LoadBonusRoom(const APIClasses::GetOfferDetails_BonusRoom& room);
  void LoadPrizesRoom(const APIClasses::GetOfferDetails_PrizeRoom& room);
  [[nodiscard]] static std::vector<PrizeLine> GetPrizes(const APIClasses::GetOfferDetails_PrizeRoom& room);
  [[nodiscard]] static PrizeLine GetWinner(const APIClasses::GetOfferDetails_Winner& winner);
  void OnClickTC();

  void Build();

 protected:
  void OnDisplayed() override;

 private:
  tp::engine::Routine _GetOfferDetails();
  void ShowPanel(tp::engine::GameObject* panel);
  void Clear(tp::engine::GameObject& parent);

  ServicesNavigation& navigation_;
};

}  // namespace Velmora
