/*
 * Fills a lobby panel with three tabs of offers, one of them visible at a time. Build lays out the
 * fixed parts; each showing then starts a fetch, and when it succeeds SetData reads the rooms and
 * winners from LocalVariable, rebuilds the room boxes and winner rows, and selects the first tab.
 * Selecting a tab shows its panel and, for bonuses and prizes, selects the first room, which in
 * turn fills the rows below. Build has to run before the panel is shown, because the later steps
 * use the objects it creates.
 */
#include "services/OffersController.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "services/BonusRowController.hpp"
#include "services/OfferLineController.hpp"
#include "services/ServicesNavigation.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/SelectableBox.hpp"
#include "wallet/WalletText.hpp"

namespace Velmora {
namespace {

// Case-sensitive match anywhere in the name: "Gold 2P" matches, "Gold 2p" does not.
bool isTwoPlayerRoom(const std::string& name) { return name.find("2P") != std::string::npos; }

// Rows of `parent` reused by position, made when missing; rows past `count` go.
template <class Row>
Row& rowAt(tp::engine::GameObject& parent, int index) {
  // Callers go up from index 0 without gaps, so a missing row is the next one to add. Children of
  // the parent must carry a Row component, as the found pointer is dereferenced.
  if (static_cast<std::size_t>(index) < parent.childCount()) {
    return *parent.child(static_cast<std::size_t>(index)).getComponent<Row>();
  }
  return Row::Make(parent, index);
}

// Removes from the end, so the rows that stay keep their positions. Detaching is what shrinks
// childCount; with destroy alone the loop would not end.
void trimRows(tp::engine::GameObject& parent, std::size_t count) {
  while (parent.childCount() > count) {
    tp::engine::GameObject& row = parent.child(parent.childCount() - 1);
    row.setParent(nullptr, false);  // out of the list at once, gone at the frame's end
    row.world().destroy(row);
  }
}

}  // namespace

void OffersController::Build() {
  Balance = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 70.0f}, {0.0f, 800.0f}, 36);
  const char* tabs[] = {"BonusTab", "PrizesTab", "WinnersTab"};
  const char* captions[] = {"Bonus", "Prizes", "Winners"};
  for (int i = 0; i < 3; ++i) {
    // The tabs land at x = -340, 0 and 340. They get a caption but no action yet; SetData assigns
    // selectAction once the offers have arrived.
    OfferBoxController& tab =
        SelectableBox::Make(*Content, tabs[i], {330.0f, 100.0f}, {-340.0f + 340.0f * static_cast<float>(i), 690.0f});
    tab.SetData(captions[i], nullptr);
    OfferBoxes.push_back(&tab);
  }
  const auto panel = [this](const char* name) -> tp::engine::GameObject& {
    tp::engine::GameObject& object = Content->addChild(name);
    object.transform().stretchToParent();
    object.setActive(false);
    return object;
  };
  tp::engine::GameObject& bonus = panel("Bonus");
  Bonus = &bonus;
  RoomBoxBonus_Parent = &bonus.addChild("RoomBoxBonus_Parent");
  RoomBoxBonus_Parent->transform().anchoredPosition = {0.0f, 560.0f};
  BonusRow_Parent = &bonus.addChild("BonusRow_Parent");
  BonusRow_Parent->transform().anchoredPosition = {0.0f, 400.0f};
  tp::engine::GameObject& prizes = panel("Prizes");
  Prizes = &prizes;
  RoomBoxPrizes_Parent = &prizes.addChild("RoomBoxPrizes_Parent");
  RoomBoxPrizes_Parent->transform().anchoredPosition = {0.0f, 560.0f};
  PrizeRow_Parent = &prizes.addChild("PrizeRow_Parent");
  PrizeRow_Parent->transform().anchoredPosition = {0.0f, 400.0f};
  tp::engine::GameObject& winners = panel("Winners");
  Winners = &winners;
  WinnerRow_Parent = &winners.addChild("WinnerRow_Parent");
  WinnerRow_Parent->transform().anchoredPosition = {0.0f, 560.0f};
  LobbyWidgets::AddButton(*Content, "TCBtn", "Terms & Conditions", {600.0f, 90.0f}, {0.0f, -620.0f})
      .onClick.add([this] { OnClickTC(); });
}

void OffersController::OnDisplayed() {
  Balance->text = WalletText::ProfileBalance();
  StartCoroutine(_GetOfferDetails());
}

// The result and loading options are locals of the coroutine, so they outlive the suspension while
// CallBackend works with references to them.
tp::engine::Routine OffersController::_GetOfferDetails() {
  BackendResult result;
  const BackendLoading loading{.text = "Fetching Offers Details"};
  tp::engine::Routine call = CallBackend(
      "Get Offer Details", [](APIManager& api, const std::string& id) { api.GetOfferDetails(id); }, result, loading);
  co_await call;
  // On failure SetData is not reached, so the panel keeps what an earlier fetch put there.
  if (!result.ok) {
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  SetData();
}

void OffersController::Clear(tp::engine::GameObject& parent) { trimRows(parent, 0); }

void OffersController::SetData() {
  for (std::size_t i = 0; i < OfferBoxes.size(); ++i) {
    // The index is captured by value because the loop variable is gone by the time a tab is
    // tapped. Deselecting all tabs first leaves exactly one selected.
    OfferBoxes[i]->selectAction = [this, i] {
      for (OfferBoxController* tab : OfferBoxes) tab->SetSelected(false);
      OfferBoxes[i]->SetSelected(true);
      if (i == 0) LoadBonus();
      if (i == 1) LoadPrize();
      if (i == 2) LoadWinners();
    };
  }

  // Clear destroys the boxes, so the raw pointers to them are dropped right after; a kept one
  // would dangle.
  Clear(*RoomBoxBonus_Parent);
  BonusRoomControllers.clear();
  for (const auto& room : LocalVariable::BonusRooms) {
    if (isTwoPlayerRoom(room.name)) continue;
    // Counts the boxes made, not the rooms seen, so a skipped room leaves no gap: for rooms A, B
    // 2P and C, the boxes of A and C stand at x = -340 and 0.
    const float x = -340.0f + 340.0f * static_cast<float>(BonusRoomControllers.size());
    RoomBoxController& box =
        SelectableBox::Make(*RoomBoxBonus_Parent, "Room" + std::to_string(room.id), {320.0f, 100.0f}, {x, 0.0f});
    // The action holds its own copy of the room, so a later tap does not depend on the list in
    // LocalVariable staying unchanged.
    box.SetData(room.name, [this, room, &box] {
      for (RoomBoxController* each : BonusRoomControllers) each->SetSelected(false);
      box.SetSelected(true);
      LoadBonusRoom(room);
    });
    BonusRoomControllers.push_back(&box);
  }

  // Prize rooms keep their own list of boxes, so selecting one leaves the selection among the
  // bonus rooms alone.
  Clear(*RoomBoxPrizes_Parent);
  PrizesRoomControllers.clear();
  for (const auto& room : LocalVariable::PrizeRooms) {
    if (isTwoPlayerRoom(room.name)) continue;
    const float x = -340.0f + 340.0f * static_cast<float>(PrizesRoomControllers.size());
    RoomBoxController& box =
        SelectableBox::Make(*RoomBoxPrizes_Parent, "Room" + std::to_string(room.id), {320.0f, 100.0f}, {x, 0.0f});
    box.SetData(room.name, [this, room, &box] {
      for (RoomBoxController* each : PrizesRoomControllers) each->SetSelected(false);
      box.SetSelected(true);
      LoadPrizesRoom(room);
    });
    PrizesRoomControllers.push_back(&box);
  }

  // Winners do not depend on a room, so their rows are made here and LoadWinners has only to show
  // the panel.
  Clear(*WinnerRow_Parent);
  for (std::size_t i = 0; i < LocalVariable::Winners.size(); ++i) {
    const PrizeLine line = GetWinner(LocalVariable::Winners[i]);
    WinnerRowController::Make(*WinnerRow_Parent, static_cast<int>(i)).SetData(line.first, line.second);
  }

  // Has to come last: the first tab's action selects the first bonus room, whose box must exist by
  // then.
  OfferBoxes.front()->OnSelect();
}

// Expects one of the three panels; comparing pointers turns that one on and the other two off in a
// single pass.
void OffersController::ShowPanel(tp::engine::GameObject* panel) {
  for (tp::engine::GameObject* each : {Bonus.get(), Prizes.get(), Winners.get()}) each->setActive(each == panel);
}

void OffersController::LoadBonus() {
  ShowPanel(Bonus.get());
  // The list is empty when there are no bonus rooms or all of them are for two players, and
  // front() on an empty vector is undefined.
  if (!BonusRoomControllers.empty()) BonusRoomControllers.front()->OnSelect();
}

void OffersController::LoadPrize() {
  ShowPanel(Prizes.get());
  if (!PrizesRoomControllers.empty()) PrizesRoomControllers.front()->OnSelect();
}

void OffersController::LoadWinners() { ShowPanel(Winners.get()); }

// Refills existing rows before trimming the surplus. Going from a room with 5 rewards to one with
// 3 rewrites rows 0 to 2 and removes rows 3 and 4.
void OffersController::LoadBonusRoom(const APIClasses::GetOfferDetails_BonusRoom& room) {
  for (std::size_t i = 0; i < room.bonus.size(); ++i) {
    rowAt<BonusRowController>(*BonusRow_Parent, static_cast<int>(i))
        .SetData(room.bonus[i].gamesPlayed, room.bonus[i].reward);
  }
  trimRows(*BonusRow_Parent, room.bonus.size());
}

// The number of rows follows the lines GetPrizes returns, not a fixed set of periods, so the rows
// close up when a prize is absent.
void OffersController::LoadPrizesRoom(const APIClasses::GetOfferDetails_PrizeRoom& room) {
  const std::vector<PrizeLine> lines = GetPrizes(room);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    rowAt<PrizeRowController>(*PrizeRow_Parent, static_cast<int>(i)).SetData(lines[i].first, lines[i].second);
  }
  trimRows(*PrizeRow_Parent, lines.size());
}

std::vector<OffersController::PrizeLine> OffersController::GetPrizes(
    const APIClasses::GetOfferDetails_PrizeRoom& room) {
  std::vector<PrizeLine> lines;
  const auto games = [&lines](const char* title, int count, const char* period, double reward) {
    // A period with no games to play carries no offer and gets no line. With a count of 10 the
    // daily text starts "For 10 games played in a day, you get ₹", followed by the shortened
    // reward.
    if (count <= 0) return;
    lines.emplace_back(title, "For " + std::to_string(count) + " games played in " + period + ", you get ₹" +
                                  ValueExtensions::ToKMBTFormat(reward) + " bonus");
  };
  const auto lucky = [&lines](const char* title, const std::string& prize) {
    if (!WalletText::IsBlank(prize)) lines.emplace_back(title, "Lucky Winner will get " + prize);
  };
  // The call order is the display order. A room with only a weekly target and an annual cash prize
  // yields two lines, Weekly and then Annually - Cash Prize.
  games("Daily", room.dailyGamesPlayed, "a day", room.dailyReward);
  games("Weekly", room.weeklyGamesPlayed, "a week", room.weeklyReward);
  games("Monthly", room.monthlyGamesPlayed, "a month", room.monthlyReward);
  lucky("Monthly - Extra Bonus", room.monthlyExtraBonus);
  lucky("Annually - Cash Prize", room.annuallyCashPrize);
  lucky("Annually - Extra Bonus", room.annuallyExtraBonus);
  return lines;
}

// The reward serves twice, as the row's title and inside the sentence. Name and reward are wrapped
// in bold tags, so the text must be drawn by a label that understands them.
OffersController::PrizeLine OffersController::GetWinner(const APIClasses::GetOfferDetails_Winner& winner) {
  return {winner.reward, "<b>" + winner.userName + "</b> won '<b>" + winner.reward + "</b>' in " + winner.type +
                             " contest. (" + winner.fromDate + " to " + winner.toDate + ")"};
}

void OffersController::OnClickTC() {
  GeneralFX::instance()->PlayButtonSound();
  navigation_.LoadOffersTermsConditions();
}

}  // namespace Velmora
