#pragma once
// The table view of one open table: the local player's hand (up to six groups of card
// widgets, tap selection, the group and add buttons, the read-back into seat 0's groups and
// the automatic suit sort), the turn actions (draw, discard, finish, declare, drop and
// auto-drop, Jodi, split request) gated by four permission flags that the session sets from
// the server's clocks, and the shared surface (closed deck, open pile, joker card, finish
// slot, pot, table rebuild). Sources: MultiplayeScenetable.cpp (hand),
// MultiplayeScenetableActions.cpp (turn actions), MultiplayeScenetableView.cpp (surface).
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Template.hpp"
#include "engine/scene/Vec2.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "rummy/rules/DealJokers.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velmora::Rummy {

class CardManager;
class CardgroupManager;
class MultiplayerSceneManager;
class MultiplayerScenePlayer;
class PlayerBoxManager;
struct PlayerData;
struct RoomManager;
struct TableUpdate;

class MultiplayeScenetable final : public tp::engine::Behaviour {
 public:
  RoomManager* room = nullptr;  // set by the screen

  // ---- hand ----
  tp::engine::Ref<tp::engine::GameObject> LocalPlayerCards;
  tp::engine::Template CardGroup_Template;
  tp::engine::Template Card_Template;
  std::vector<std::string> CardsSprites;              // every face image, named by its code
  std::map<std::string, std::string> CardSpriteDict;  // code -> face image, built on Start
  std::vector<tp::engine::Ref<CardManager>> selectedCards;
  int cardGroupLimit = 6;
  float cardgroupOffset = 30.0f;
  tp::engine::Ref<CardManager> latestCard;
  tp::engine::Ref<CardManager> dragDropCard;
  tp::engine::RoutineHandle updateCardgroupRoutine;
  bool isSorting = true;
  std::vector<tp::engine::RoutineHandle> SortRoutines;

  tp::engine::Routine createNewCardgroup(std::vector<std::string> cardList, bool isUpdateEnabled, bool isNewCard,
                                         int sortIndex);
  void updateCardGroup();
  void toggleSelect(CardManager& card);
  void OnCardSelect(CardManager& card);
  void OnCardDeselect(CardManager& card);
  void removeAllSelectedCards(bool isManual);
  void OnClickGroupCards();
  void AddCardsToCardgroup(CardgroupManager& group);
  void ToggleAddBtnOnCardgroup();
  void deleteAllCardGroups();
  tp::engine::Routine OnClickSortBtn();
  void updateCardgroupStatus();
  void updateCardgroupServer();
  [[nodiscard]] static std::string getCardIndex(const CardManager& card);
  [[nodiscard]] std::vector<CardgroupManager*> cardGroups() const;
  [[nodiscard]] bool isRebuilding() const;

  // ---- turn actions ----
  bool CanPlay = false;
  bool CanDraw = false;
  bool CanDiscard = false;
  bool CanDeclare = false;
  bool autodrop = false;
  int dropPoints = 0;
  tp::engine::Ref<tp::engine::GameObject> DeclareBtn;
  tp::engine::Ref<tp::engine::GameObject> FinishBtn;
  tp::engine::Ref<tp::engine::GameObject> DiscardBtn;
  tp::engine::Ref<tp::engine::GameObject> SortBtn;
  tp::engine::Ref<tp::engine::GameObject> GroupBtn;
  tp::engine::Ref<tp::engine::GameObject> FoldBtn;
  tp::engine::Ref<tp::engine::GameObject> JodiBtn;
  tp::engine::Ref<tp::engine::GameObject> SplitPrizeBtn;
  tp::engine::Ref<tp::engine::GameObject> Fold_CheckboxObj;
  tp::engine::Ref<tp::engine::GameObject> Fold_CheckboxTick;
  tp::engine::Ref<tp::engine::Text> Fold_AmountText;

  void OnDeckSelect();
  void OnPlayedCardSelect();
  void OnDrawCard(bool isDrawFromDeck);
  void OnDiscardBtnSelect();
  void OnDiscardCard(CardManager& card, bool isDragged);
  void OnFinishBtnSelect();
  void OnClickFinish(bool isManual, CardManager& card, bool isDragged, tp::engine::GameObject* FirstParent);
  void OnClickDeclareCards();
  void OnFoldBtnSelect();
  void OnFoldCards(bool checkAutodrop);
  void ToggleFoldValue(bool isInit);
  void SetFoldValue();
  void OnClickJodiBtn();
  void OnClickSplitPrize();
  void UpdateButtonUI();
  void StartAnimateTableCardBorders();
  void StopAnimateTableCardBorders();
  // Hides the hand, the objectives and every action button (a reset, a drop, a declaration).
  void hideHandAndActions();

  // ---- table surface ----
  tp::engine::Ref<tp::engine::GameObject> Table_Deck;
  tp::engine::Ref<CardManager> Table_PlayedCard;  // the open pile's top card
  tp::engine::Ref<CardManager> Table_JokerCard;
  tp::engine::Ref<tp::engine::GameObject> Table_JokerAnimation_Pos;
  tp::engine::Ref<tp::engine::GameObject> Table_FinishBox;
  tp::engine::Ref<CardManager> FinishCard;  // the card shown on the finish slot
  tp::engine::Ref<tp::engine::Image> Table_Deck_Border;
  tp::engine::Ref<tp::engine::Image> Table_PlayedCard_Border;
  tp::engine::Ref<tp::engine::GameObject> AnimationLayer;
  std::vector<tp::engine::Ref<PlayerBoxManager>> PlayerBoxes;
  tp::engine::Ref<tp::engine::GameObject> PotAmountBox;
  tp::engine::Ref<tp::engine::Text> PotAmountText;
  tp::engine::Ref<tp::engine::GameObject> ObjectivesPanel;
  tp::engine::Ref<tp::engine::Text> RoomId;
  std::string ProfileColour;  // background sprite of the seat pictures
  std::vector<std::string> droppedCards;
  DealJokers jokers;  // jokerCards and papluCards of the deal

  void setTableData(const TableUpdate& response);
  void UpdateTable();
  void updateDroppedCards();
  tp::engine::Routine _animateTableInfo(std::vector<PlayerData> players, std::vector<int> seats, bool showAnimation);
  void ResetPotAmountLayout();
  void showFinishSlot(const std::string& card);
  void hideFinishSlot();
  [[nodiscard]] bool isJoker(const std::string& code) const { return jokers.isJoker(code); }
  [[nodiscard]] MultiplayerScenePlayer* localSeat() const;
  // The session's inactivity dialog is on screen: no grouping goes out, drags end.
  [[nodiscard]] bool isInactiveShown() const;
  // Makes a card widget under `parent` showing `code` (a joker when the deal says so).
  CardManager& makeCard(const std::string& code, tp::engine::GameObject& parent);
  // A copy of a card moving from `from` to `to` in the animation layer; destroyed on arrival
  // unless `keep`. The handle ends when it arrives.
  tp::engine::RoutineHandle flyCard(const std::string& code, bool faceDown, tp::engine::Vec2 from, tp::engine::Vec2 to,
                                    float speed, bool tagLocal);
  // Moves an object on the screen from `from` to `to` (speed: the part of the way covered per
  // second), destroying it on arrival when asked. The handle ends when it arrives.
  tp::engine::RoutineHandle moveObject(tp::engine::Ref<tp::engine::GameObject> object, tp::engine::Vec2 from,
                                       tp::engine::Vec2 to, float speed, bool destroyOnArrival);
  // Screen position of an object's pivot (the closed deck, the open pile, a seat box...).
  [[nodiscard]] static tp::engine::Vec2 positionOf(const tp::engine::GameObject* object);

 protected:
  void Awake() override;
  void Start() override;

 private:
  tp::engine::Routine rebuildRoutine();
  // Once the hand has settled: when a discard or finish with `card` still stands, deselects the
  // card, ends the turn's moves and returns the local seat making it; otherwise null.
  MultiplayerScenePlayer* closeTurnWith(CardManager* card);
  tp::engine::Routine discardRoutine(tp::engine::Ref<CardManager> card, bool isDragged);
  tp::engine::Routine finishRoutine(tp::engine::Ref<CardManager> card, bool isDragged);
  tp::engine::Routine pulseBorders();
  tp::engine::Routine moveRoutine(tp::engine::Ref<tp::engine::GameObject> object, tp::engine::Vec2 from,
                                  tp::engine::Vec2 to, float speed, bool destroyOnArrival);
  tp::engine::Routine revealCard(tp::engine::Ref<CardManager> target, tp::engine::Vec2 via);
  tp::engine::Routine flipHand();
  tp::engine::Routine relayoutPot();
  void parkCard(CardManager& card, tp::engine::GameObject& slot);
  [[nodiscard]] std::string groupsText() const;
  void playButtonSound() const;
  void toast(const std::string& message) const;

  void dropDeadSelection();
  [[nodiscard]] MultiplayerSceneManager* manager() const;

  std::string lastGroupUpdate_;  // the last "update_card_group" sent
  bool rebuilding_ = false;
  std::uint64_t rebuildGeneration_ = 0;
};

}  // namespace Velmora::Rummy
