/*
 * Builds the table screen in code, from small helpers for boxes, pictures, labels and buttons and
 * from two templates, one for a card and one for a group of cards. Register only stores a screen
 * builder; that builder creates the rooms handler, which gets buildTable as the way to make a
 * table for a joined room. Each table consists of two root objects, a canvas with what is seen and
 * a controller with the components that run it. The components are created first and linked to
 * each other, then the widgets are built and stored in their fields. Click handlers hold a Ref and
 * test it, so they do nothing once their target is gone.
 */
#include "rummy/table/GameScene.hpp"

#include "app/GameFX.hpp"
#include "app/SoundsManager.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/Services.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PointerTrigger.hpp"
#include "engine/ui/Text.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/hand/OnDragObjectHandler.hpp"
#include "rummy/hand/TagHandler.hpp"
#include "rummy/results/TablePanels.hpp"
#include "rummy/rooms/MultipleRoomsHandler.hpp"
#include "rummy/rooms/TableSwitcher.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/seats/PlayerBoxManager.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"

namespace Velmora::Rummy {

using tp::engine::Button;
using tp::engine::GameObject;
using tp::engine::Image;
using tp::engine::Text;
using tp::engine::Vec2;

namespace {

// White with zero alpha, for pictures that must exist as an area on the screen without being seen.
constexpr tp::engine::Color kClear{1.0f, 1.0f, 1.0f, 0.0f};

// Sets only the offset and the size. A caller that needs other anchors sets them afterwards, as
// the group's AddBtn does.
GameObject& box(GameObject& parent, const char* name, Vec2 at, Vec2 size) {
  GameObject& object = parent.addChild(name);
  object.transform().anchoredPosition = at;
  object.transform().sizeDelta = size;
  return object;
}

// Decoration passes false for takesTaps, so that it does not catch a tap meant for the button or
// area it lies on.
Image& picture(GameObject& object, const std::string& sprite, bool takesTaps) {
  auto& image = object.addComponent<Image>(sprite);
  image.raycastTarget = takesTaps;
  return image;
}

// Text is not a raycast target, so a label placed over a button or a drop area lets the tap
// through.
Text& label(GameObject& parent, const char* name, Vec2 at, Vec2 size, std::string initial = {}) {
  GameObject& object = box(parent, name, at, size);
  auto& text = object.addComponent<Text>(std::move(initial));
  text.raycastTarget = false;
  text.alignment = Text::Align::Center;
  return text;
}

// A button with a picture and a label; starts hidden when `shown` is false.
GameObject& button(GameObject& parent, const char* name, const char* caption, Vec2 at, std::function<void()> onClick,
                   bool shown = false) {
  GameObject& object = box(parent, name, at, {200.0f, 80.0f});
  // This picture receives the tap. The caption is not a raycast target, so a tap on the words
  // still reaches the button.
  picture(object, "button", true);
  object.addComponent<Button>().onClick.add(std::move(onClick));
  GameObject& text = object.addChild("Text");
  text.transform().stretchToParent();
  auto& words = text.addComponent<Text>(caption);
  words.raycastTarget = false;
  words.alignment = Text::Align::Center;
  object.setActive(shown);
  return object;
}

// A full-screen panel that covers the table while shown, with one line of text.
GameObject& panel(GameObject& parent, const char* name, tp::engine::Ref<Text>& text, const std::string& initial) {
  GameObject& object = parent.addChild(name);
  object.transform().stretchToParent();
  // Being a raycast target over the whole parent, the picture keeps taps from the table underneath
  // while the panel is shown.
  picture(object, "panel", true);
  // An out parameter: callers pass a field such as waitingText and later change the line through
  // it.
  text = &label(object, "Text", {0.0f, 0.0f}, {1400.0f, 400.0f}, initial);
  object.setActive(false);
  return object;
}

// Uses the same template as the cards in the hand, so the pile, joker and finish cards are full
// card widgets. The dereference at the end relies on CardTemplate putting a CardManager on the
// root.
CardManager& cardOn(GameObject& parent, const char* name, Vec2 at) {
  GameObject& object = parent.world().instantiate(GameScene::CardTemplate, &parent);
  object.setName(name);
  object.transform().anchoredPosition = at;
  return *object.getComponent<CardManager>();
}

}  // namespace

std::vector<std::string> GameScene::cardFaces() {
  std::vector<std::string> faces;
  for (char suit : {'H', 'D', 'C', 'S'}) {
    // The braces make a two-character string with the rank first, so the list runs AH, 2H up to
    // KH, then AD and so on. Ten is written T to keep each code at two characters.
    for (char rank : {'A', '2', '3', '4', '5', '6', '7', '8', '9', 'T', 'J', 'Q', 'K'}) faces.push_back({rank, suit});
  }
  faces.emplace_back("JJ");
  return faces;
}

// Fills an empty object with the parts of a card and stores each part in a field of its
// CardManager. The pictures made here are not raycast targets; a card that has to be tapped needs
// SetRaycastTarget, as the open pile does.
void GameScene::CardTemplate(GameObject& root) {
  root.setName("Card");
  root.transform().sizeDelta = {kCardWidth, kCardHeight};
  auto& card = root.addComponent<CardManager>();
  card.Pointer = &root.addComponent<tp::engine::PointerTrigger>();
  card.Pointer->onClick.add([ref = tp::engine::Ref<CardManager>(&card)](tp::engine::PointerEvent&) {
    if (ref) ref->OnClickCard();
  });
  GameObject& face = root.addChild("Face");
  face.transform().stretchToParent();
  card.Cards.emplace_back(&picture(face, "", false));
  GameObject& normal = root.addChild("NotSelected");
  normal.transform().stretchToParent();
  card.NotSelectedObj = &normal;
  GameObject& selected = root.addChild("Selected");
  selected.transform().stretchToParent();
  // Lifts the selected look 30 units above the card's own place.
  selected.transform().anchoredPosition = {0.0f, 30.0f};
  picture(selected, "card_selected", false);
  card.SelectedObj = &selected;
  GameObject& jokerObj = root.addChild("JokerObj");
  jokerObj.setActive(false);
  card.JokerObj = &jokerObj;
  GameObject& mark = box(root, "JokerMark", {-40.0f, -70.0f}, {40.0f, 40.0f});
  picture(mark, "joker_mark", false);
  mark.setActive(false);
  card.Jokers.emplace_back(&mark);
  GameObject& layer = root.addChild("JokerLayer");
  layer.transform().stretchToParent();
  picture(layer, "joker_glow", false);
  layer.setActive(false);
  card.JokerLayer.emplace_back(&layer);
  // Drop areas: the left edge inserts before this card, the rest after it.
  const float before = kCardWidth * 2.0f / 7.0f;
  // With a card width of 140 the split lies at 140 * 2 / 7 = 40. Area "0" runs from 0 to 40 and
  // area "1" from 40 to 140, so together they cover the card with no gap and no overlap.
  for (const auto& [name, from, width] :
       {std::tuple{"0", 0.0f, before}, std::tuple{"1", before, kCardWidth - before}}) {
    GameObject& area = root.addChild(name);
    // Anchored to the left edge over the full height, so the offset and width count from the
    // card's left side and a height of 0 means exactly as tall as the card.
    area.transform().anchorMin = {0.0f, 0.0f};
    area.transform().anchorMax = {0.0f, 1.0f};
    area.transform().pivot = {0.0f, 0.5f};
    area.transform().anchoredPosition = {from, 0.0f};
    area.transform().sizeDelta = {width, 0.0f};
    area.addComponent<TagHandler>().setTag(Tags::posIdentifier);
    // Starts without taking taps, so that a tap on the card is not caught by its drop areas.
    auto& image = picture(area, "", false);
    image.color = kClear;
    card.PositionAreas.emplace_back(&image);
  }
  GameObject& drag = root.addChild("DragObject");
  drag.addComponent<OnDragObjectHandler>();
  card.DragObject = &drag;
  GameObject& flip = root.addChild("Flip");
  flip.transform().stretchToParent();
  // Flip is hidden as a whole while its Back stays active and its Front does not, so switching
  // Flip on shows the back first.
  flip.setActive(false);
  card.AnimationCardParent = &flip;
  GameObject& back = flip.addChild("Back");
  back.transform().stretchToParent();
  picture(back, "card_back", false);
  card.AnimationBackFace = &back;
  GameObject& front = flip.addChild("Front");
  front.transform().stretchToParent();
  // The second entry in Cards, after the resting face: the front that the flip reveals.
  card.Cards.emplace_back(&picture(front, "", false));
  front.setActive(false);
  card.AnimationCard = &front;
  GameObject& loading = box(root, "Loading", {0.0f, 0.0f}, {60.0f, 60.0f});
  picture(loading, "spinner", false);
  loading.setActive(false);
  card.LoadingObj = &loading;
}

// Returns the builder as a value, to be kept and run for each new group. The root hangs from its
// parent's top left corner and is 250 high: 200 for the row of cards and 50 for the holder strip
// below it.
tp::engine::Template GameScene::GroupTemplate() {
  return [](GameObject& root) {
    root.setName("CardGroup");
    root.transform().anchorMin = {0.0f, 1.0f};
    root.transform().anchorMax = {0.0f, 1.0f};
    root.transform().pivot = {0.0f, 1.0f};
    root.transform().sizeDelta = {kCardWidth, kCardHeight + 50.0f};
    auto& group = root.addComponent<CardgroupManager>();
    GameObject& row = root.addChild("Row");
    row.transform().anchorMin = {0.0f, 1.0f};
    // The row stretches across the group, so its drop area follows the group's width; only the
    // height is fixed.
    row.transform().anchorMax = {1.0f, 1.0f};
    row.transform().pivot = {0.5f, 1.0f};
    row.transform().sizeDelta = {0.0f, kCardHeight};
    row.addComponent<TagHandler>().setTag(Tags::validDrop);
    // Nothing of this picture is seen, but it must be a raycast target for the row to take a card
    // dropped between or beside the others.
    picture(row, "", true).color = kClear;
    group.CardParent = &row;
    // The placeholder is a complete card inside the row, so it takes up the same room as a real
    // one.
    GameObject& placeholder = root.world().instantiate(GameScene::CardTemplate, &row);
    placeholder.setName("Placeholder");
    group.Placeholder = placeholder.getComponent<CardManager>();
    group.PlaceholderImage = "card_placeholder";
    GameObject& holder = root.addChild("Holder");
    holder.transform().anchorMin = {0.0f, 0.0f};
    holder.transform().anchorMax = {1.0f, 0.0f};
    holder.transform().pivot = {0.5f, 0.0f};
    holder.transform().sizeDelta = {0.0f, 50.0f};
    group.HolderParent = &holder;
    // Each slot points to a field of the group, so one loop can build the three backgrounds and
    // store each in its own field. The name also completes the sprite, as in "holder_Valid". They
    // all start hidden.
    for (const auto& [name, slot] :
         {std::pair{"Valid", &group.ValidHolder}, std::pair{"SemiValid", &group.SemiValidHolder},
          std::pair{"Invalid", &group.InvalidHolder}}) {
      GameObject& background = holder.addChild(name);
      background.transform().stretchToParent();
      picture(background, std::string("holder_") + name, false);
      background.setActive(false);
      *slot = &background;
    }
    // A little wider than the group, into the gaps beside it, so a one-card group's label
    // ("Invalid (10)") stays on one line.
    GameObject& text = holder.addChild("Label");
    text.transform().stretchToParent();
    // With stretched anchors this size is added to the parent's: a one-card group 140 wide gets a
    // label of 170.
    text.transform().sizeDelta = {30.0f, 0.0f};
    auto& holderLabel = text.addComponent<Text>();
    holderLabel.raycastTarget = false;
    holderLabel.alignment = Text::Align::Center;
    holderLabel.fontSize = 26;
    group.HolderLabel = &holderLabel;
    GameObject& add = box(root, "AddBtn", {0.0f, 40.0f}, {120.0f, 60.0f});
    // Moves the reference point to the middle of the top edge, so the button sits 40 above the
    // group and stays centred as the group widens.
    add.transform().anchorMin = {0.5f, 1.0f};
    add.transform().anchorMax = {0.5f, 1.0f};
    picture(add, "add_button", true);
    add.addComponent<Button>().onClick.add([ref = tp::engine::Ref<CardgroupManager>(&group)] {
      if (ref) ref->OnClickAddBtn();
    });
    add.setActive(false);
    group.AddBtn = &add;
  };
}

// The setup is copied into the lambdas, but `services` is captured by reference and used each time
// a table is built, which is why it has to live so long.
void GameScene::Register(tp::engine::World& world, tp::engine::Services& services, GameSceneSetup setup) {
  // One complete table: its canvas and its controller, as root objects of the screen.
  const auto buildTable = [&services, setup](tp::engine::World& w, const std::shared_ptr<Corvane::Room>& joined) {
    GameObject& canvas = w.createObject("Canvas");
    canvas.setTag("canvas");
    canvas.transform().stretchToParent();
    GameObject& tableBg = canvas.addChild("Table");
    tableBg.transform().stretchToParent();
    tableBg.addComponent<TagHandler>().setTag(Tags::background);
    picture(tableBg, "felt", true);

    GameObject& controller = w.createObject("RoomManager");
    auto& room = controller.addComponent<RoomManager>();
    auto& sounds = controller.addComponent<SoundsManager>(services.audio(), setup.audioClips);
    auto& fx = controller.addComponent<GameFX>();
    auto& table = controller.addComponent<MultiplayeScenetable>();
    auto& manager = controller.addComponent<MultiplayerSceneManager>();
    // The links run both ways, room to manager and table and back, so they can be set only after
    // all the components exist.
    room.manager = &manager;
    room.table = &table;
    room.soundsManager = &sounds;
    room.gameFX = &fx;
    // The session's dialogs get this canvas as their parent, so they belong to the table that
    // opened them.
    room.FxParent = &canvas;
    room.roomRef = joined;
    // A send function from the setup wins over the joined room. The fallback lambda holds the
    // shared pointer, so the room object lives at least as long as the function that sends through
    // it.
    if (setup.send) {
      room.send = setup.send;
    } else if (joined) {
      room.send = [joined](const std::string& json) { joined->sendData(json, Corvane::ConnectionProtocols::TCP); };
    }
    // The table holder closes the table; leaving the room is the screen's part.
    room.onCloseTable.add([joined, external = static_cast<bool>(setup.closeTable)] {
      // `external` is fixed when the table is built: if the setup brought its own closeTable,
      // leaving the room is up to that function.
      if (!external && joined) joined->LeaveRoom();
    });
    table.room = &room;
    manager.room = &room;
    table.Card_Template = GameScene::CardTemplate;
    table.CardGroup_Template = GroupTemplate();
    table.CardsSprites = cardFaces();
    table.ProfileColour = "profile_bg";

    // The surface.
    GameObject& deck = box(tableBg, "Deck", {-250.0f, 120.0f}, {kCardWidth, kCardHeight});
    picture(deck, "card_back", true);
    deck.addComponent<Button>().onClick.add([t = tp::engine::Ref<MultiplayeScenetable>(&table)] {
      if (t) t->OnDeckSelect();
    });
    table.Table_Deck = &deck;
    // Larger than the card by 20 in both directions, so that it shows as a frame around the deck.
    GameObject& deckBorder = box(deck, "Border", {}, {kCardWidth + 20.0f, kCardHeight + 20.0f});
    table.Table_Deck_Border = &picture(deckBorder, "card_border", false);
    deckBorder.setActive(false);

    // The drop area is separate from the pile's card, so a card can be dropped there while the
    // pile is empty and its card hidden. It is 200 wide and reaches from -160 to 40, which keeps
    // it clear of the deck ending at -180 and the joker card starting at 50.
    GameObject& pileArea = box(tableBg, "OpenPileArea", {-60.0f, 120.0f}, {kCardWidth + 60.0f, kCardHeight + 60.0f});
    pileArea.addComponent<TagHandler>().setTag(Tags::validDropOnTable);
    picture(pileArea, "", true).color = kClear;
    GameObject& pileBorder =
        box(tableBg, "OpenPileBorder", {-60.0f, 120.0f}, {kCardWidth + 20.0f, kCardHeight + 20.0f});
    table.Table_PlayedCard_Border = &picture(pileBorder, "card_border", false);
    pileBorder.setActive(false);
    CardManager& pile = cardOn(tableBg, "OpenPile", {-60.0f, 120.0f});
    // The template's pictures let taps through, so the pile card has to be switched on before a
    // tap can select it.
    pile.SetRaycastTarget(true);
    pile.OnClickCardAction = [t = tp::engine::Ref<MultiplayeScenetable>(&table)] {
      if (t) t->OnPlayedCardSelect();
    };
    pile.gameObject().setActive(false);
    table.Table_PlayedCard = &pile;

    CardManager& joker = cardOn(tableBg, "JokerCard", {120.0f, 120.0f});
    joker.gameObject().setActive(false);
    table.Table_JokerCard = &joker;
    // An object without a picture that only marks a position, like StartCard and AmountPos on the
    // seats.
    table.Table_JokerAnimation_Pos = &box(tableBg, "JokerAnimationPos", {120.0f, 300.0f}, {10.0f, 10.0f});

    GameObject& finish = box(tableBg, "FinishSlot", {320.0f, 120.0f}, {kCardWidth + 40.0f, kCardHeight + 40.0f});
    finish.addComponent<TagHandler>().setTag(Tags::validFinish);
    picture(finish, "finish_slot", true);
    table.Table_FinishBox = &finish;
    // A child of the slot, so hiding the slot hides the card in it too.
    CardManager& finishCard = cardOn(finish, "FinishCard", {});
    finishCard.gameObject().setActive(false);
    table.FinishCard = &finishCard;

    // Above the cards: the turn clock, then the pot, clear of the top seat's name and points.
    GameObject& pot = box(tableBg, "Pot", {0.0f, 320.0f}, {300.0f, 60.0f});
    picture(pot, "pot_bg", false);
    table.PotAmountBox = &pot;
    table.PotAmountText = &label(pot, "Amount", {}, {300.0f, 60.0f}, "0");

    // The seats: boxes around the table, seat 0 at the bottom left of the hand.
    // Seat 0 keeps to the left edge, clear of a fourteen-card hand.
    const Vec2 seatAt[6] = {{-850.0f, -300.0f}, {-760.0f, 160.0f}, {-420.0f, 400.0f},
                            {0.0f, 460.0f},     {420.0f, 400.0f},  {760.0f, 160.0f}};
    // The seat objects live under the controller, while the boxes they work on belong to the
    // canvas.
    GameObject& seats = controller.addChild("Seats");
    for (int i = 0; i < 6; ++i) {
      const std::string name = "PlayerBox" + std::to_string(i);
      GameObject& seatBox = box(tableBg, name.c_str(), seatAt[i], {220.0f, 150.0f});
      auto& boxManager = seatBox.addComponent<PlayerBoxManager>();
      boxManager.sounds = &sounds;
      GameObject& bg = box(seatBox, "ProfileBG", {0.0f, 20.0f}, {100.0f, 100.0f});
      boxManager.profileBG = &picture(bg, "profile_bg", false);
      GameObject& picturePart = box(seatBox, "Profile", {0.0f, 20.0f}, {90.0f, 90.0f});
      boxManager.profileImage = &picture(picturePart, "", false);
      GameObject& ring = box(seatBox, "Clock", {0.0f, 20.0f}, {120.0f, 120.0f});
      auto& ringImage = picture(ring, "clock_ring", false);
      // Empty until a clock message fills it with the share of time left.
      ringImage.setFillAmount(0.0f);
      boxManager.playerName = &label(seatBox, "Name", {0.0f, -48.0f}, {220.0f, 36.0f});
      GameObject& pointsBg = box(seatBox, "PointsBG", {0.0f, -85.0f}, {120.0f, 36.0f});
      picture(pointsBg, "points_bg", false);
      boxManager.totalPointsBG = &pointsBg;
      boxManager.totalPoints = &label(seatBox, "Points", {0.0f, -85.0f}, {120.0f, 36.0f}, "0");
      boxManager.startCard = &box(seatBox, "StartCard", {0.0f, 140.0f}, {10.0f, 10.0f});
      GameObject& dropped = box(seatBox, "Dropped", {}, {220.0f, 150.0f});
      picture(dropped, "dropped_marker", false);
      boxManager.droppedObj = &dropped;
      boxManager.amountPos = &box(seatBox, "AmountPos", {0.0f, 100.0f}, {10.0f, 10.0f});
      GameObject& border = box(seatBox, "Border", {0.0f, 20.0f}, {130.0f, 130.0f});
      picture(border, "win_border", false);
      border.setActive(false);
      boxManager.Border = &border;
      // The border is both the object that turns and the one that is shown for the win, so it is
      // stored in both fields.
      boxManager.WinAnimationObj.emplace_back(&border);
      // Added in seat order, so an index means the same seat in PlayerBoxes and in Players.
      table.PlayerBoxes.emplace_back(&boxManager);

      GameObject& seatObject = seats.addChild("Seat" + std::to_string(i));
      auto& player = seatObject.addComponent<MultiplayerScenePlayer>();
      player.Playerindex = i;
      player.box = &boxManager;
      player.Clock = &ringImage;
      player.room = &room;
      // Remembered because seatPlayers moves the boxes: a box may be put at another seat's default
      // place, which must still be known after that seat's own box has moved.
      player.defaultPos = seatAt[i];
      manager.Players[i] = &player;
    }

    // The hand: groups from the left edge, centred as it grows.
    GameObject& hand = tableBg.addChild("Hand");
    hand.transform().anchorMin = {0.5f, 0.0f};
    hand.transform().anchorMax = {0.5f, 0.0f};
    // With the pivot at the bottom centre the hand spreads evenly to both sides from its zero
    // width.
    hand.transform().pivot = {0.5f, 0.0f};
    hand.transform().anchoredPosition = {60.0f, 40.0f};
    hand.transform().sizeDelta = {0.0f, kCardHeight + 50.0f};
    // A board update during a running deal shows it, unless the local player is out of the deal.
    hand.setActive(false);
    table.LocalPlayerCards = &hand;

    // Buttons, right of the hand and above it.
    const auto on = [t = tp::engine::Ref<MultiplayeScenetable>(&table)](void (MultiplayeScenetable::*action)()) {
      // Each handler has its own copy of the reference and of the method pointer, so it stays
      // valid after buildTable returns.
      return [t, action] {
        if (t) (t.get()->*action)();
      };
    };
    // OnClickSortBtn returns a routine, so it does not fit on(), which takes void methods, and
    // must be handed to StartCoroutine.
    table.SortBtn =
        &button(tableBg, "SortBtn", "Sort", {-500.0f, -120.0f}, [t = tp::engine::Ref<MultiplayeScenetable>(&table)] {
          if (t) t->StartCoroutine(t->OnClickSortBtn());
        });
    // From Sort to Jodi the centres are 220 apart, which leaves 20 between buttons 200 wide.
    table.GroupBtn =
        &button(tableBg, "GroupBtn", "Group", {-280.0f, -120.0f}, on(&MultiplayeScenetable::OnClickGroupCards));
    table.DiscardBtn =
        &button(tableBg, "DiscardBtn", "Discard", {-60.0f, -120.0f}, on(&MultiplayeScenetable::OnDiscardBtnSelect));
    table.FinishBtn =
        &button(tableBg, "FinishBtn", "Finish", {160.0f, -120.0f}, on(&MultiplayeScenetable::OnFinishBtnSelect));
    table.DeclareBtn =
        &button(tableBg, "DeclareBtn", "Declare", {380.0f, -120.0f}, on(&MultiplayeScenetable::OnClickDeclareCards));
    table.JodiBtn = &button(tableBg, "JodiBtn", "Jodi", {600.0f, -120.0f}, on(&MultiplayeScenetable::OnClickJodiBtn));
    table.SplitPrizeBtn = &button(tableBg, "SplitPrizeBtn", "Split Prize", {800.0f, 300.0f},
                                  [t = tp::engine::Ref<MultiplayeScenetable>(&table)] {
                                    if (t) t->OnClickSplitPrize();
                                  });
    GameObject& fold =
        button(tableBg, "FoldBtn", "Drop", {800.0f, -120.0f}, on(&MultiplayeScenetable::OnFoldBtnSelect));
    table.FoldBtn = &fold;
    // The amount and the checkbox are children of the drop button, so they appear and disappear
    // with it.
    table.Fold_AmountText = &label(fold, "Amount", {0.0f, -55.0f}, {200.0f, 30.0f});
    GameObject& checkbox = box(fold, "Checkbox", {-80.0f, 0.0f}, {30.0f, 30.0f});
    picture(checkbox, "checkbox", false);
    table.Fold_CheckboxObj = &checkbox;
    GameObject& tick = box(checkbox, "Tick", {}, {30.0f, 30.0f});
    picture(tick, "checkbox_tick", false);
    table.Fold_CheckboxTick = &tick;

    GameObject& objectives = box(tableBg, "Objectives", {-600.0f, 480.0f}, {600.0f, 60.0f});
    objectives.setActive(false);
    table.ObjectivesPanel = &objectives;

    manager.ClockText = &label(tableBg, "ClockText", {0.0f, 250.0f}, {200.0f, 60.0f});
    // Below the cards, above the turn's buttons, where nothing covers it.
    manager.Turntext = &label(tableBg, "TurnText", {0.0f, -30.0f}, {600.0f, 60.0f});
    manager.PointsText = &label(tableBg, "PointsText", {-850.0f, -420.0f}, {200.0f, 50.0f}, "0");
    manager.waitClockText = &label(tableBg, "WaitClockText", {0.0f, 0.0f}, {900.0f, 60.0f});
    manager.balanceText = &label(tableBg, "BalanceText", {760.0f, 500.0f}, {300.0f, 50.0f});
    // The table's id from the top-left corner, small: the server's ids are long.
    manager.RoomLabel = &label(tableBg, "RoomLabel", {-590.0f, 515.0f}, {700.0f, 40.0f});
    // label() centres its text, so the alignment is changed here. The box is 700 wide around -590,
    // which puts the start of the text at -940, 20 from the left edge of the 1920 wide screen.
    manager.RoomLabel->alignment = Text::Align::Left;
    manager.RoomLabel->fontSize = 24;
    table.RoomId = manager.RoomLabel;

    GameObject& layer = canvas.addChild("AnimationLayer");
    layer.transform().stretchToParent();
    // resetGame destroys whatever is on this layer, so nothing lasting may be placed here.
    table.AnimationLayer = &layer;

    // panel() needs a reference to fill, but this line of text never changes later, so a local is
    // enough.
    tp::engine::Ref<Text> loadingText;
    manager.LoadingScreen = &panel(canvas, "LoadingScreen", loadingText, "Loading...");
    manager.WaitingScreen = &panel(canvas, "WaitingScreen", manager.waitingText, "Waiting for Players...");
    manager.ReconnectPanel = &panel(canvas, "ReconnectPanel", manager.reconnectText, "");
    manager.InactiveDialog = &panel(canvas, "InactiveDialog", manager.InactiveText, "");
    // A tap on it says the player is back: the server ends the countdown on a board update.
    manager.InactiveDialog->addComponent<Button>().onClick.add(
        [m = tp::engine::Ref<MultiplayerSceneManager>(&manager)] {
          // Repeated taps do no harm: the request is dropped while an earlier one is still open.
          if (m) m->RequestTableState("the player is back at the table");
        });
    tp::engine::Ref<Text> resultTitle;
    GameObject& result = panel(canvas, "ResultPanel", resultTitle, "Result");
    manager.ResultPanel = &result;
    // Active from the start because it shows only together with its panel. The back key closes the
    // result only while this button is active.
    manager.ResultCloseBtn = &button(
        result, "CloseBtn", "Close", {700.0f, -470.0f},  // where the lobby button is, which it replaces
        [m = tp::engine::Ref<MultiplayerSceneManager>(&manager)] {
          if (m && m->ResultPanel) m->ResultPanel->setActive(false);
        },
        true);
    // Called last, when the room's links and the table's own widgets are in place.
    TablePanels::Build(canvas, tableBg, controller, room, services, setup.paymentPageAddress);
    // Neither root is a child of the other, so the handler needs both to have hold of the whole
    // table.
    return MultipleRoomsHandler::OpenTable{&room, {&canvas, &controller}};
  };
  // buildTable is captured by value along with its copy of the setup, so the builder still works
  // after Register has returned.
  world.screens().registerScreen(kName, [buildTable, setup](tp::engine::World& w) {
    auto& tables = w.createObject("Rooms").addComponent<MultipleRoomsHandler>();
    tables.firstRoom = setup.room;
    tables.roomTemplate = [&w, buildTable](const std::shared_ptr<Corvane::Room>& joined, GameObject*) {
      return buildTable(w, joined);
    };
    // Goes with `external` above: either the setup's function handles the whole way out, or the
    // room is left there and "MainScene" is loaded here.
    tables.openMainScene = setup.closeTable ? setup.closeTable : [&w] { w.screens().load("MainScene"); };
    // The tabs of the open tables, across the top edge between the room label and the balance.
    GameObject& strip = w.createObject("TableSwitcher");
    strip.transform().stretchToParent();
    // The component sits on the strip and not on Tabs, so hiding the tabs does not switch off the
    // object that manages them.
    auto& switcher = strip.addComponent<TableSwitcher>();
    switcher.tables = &tables;
    GameObject& tabs = box(strip, "Tabs", {0.0f, 522.0f}, {1200.0f, TableSwitcher::kTabHeight});
    tabs.setActive(false);
    switcher.Tabs = &tabs;
  });
}

}  // namespace Velmora::Rummy
