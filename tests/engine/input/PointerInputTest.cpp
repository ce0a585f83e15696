/*
 * Drives PointerInput with presses, moves and releases in screen coordinates and checks which
 * handlers hear of them. Recorder components append "object.event" lines to the fixture's shared
 * log, so a single comparison covers receivers, events and order. The event mask given to a
 * Recorder decides which events it takes, which lets a test leave some unhandled.
 */
#include "engine/core/VirtualClock.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PointerHandler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tp::engine {
namespace {

using Log = std::vector<std::string>;

// Writes each pointer event it takes as "<object>.<event>".
class Recorder : public Behaviour, public PointerHandler {
 public:
  // Keeps a pointer to the caller's log, which must outlive the component.
  Recorder(Log& log, unsigned events) : log_(&log), events_(events) {}
  Vec2 lastDelta;
  [[nodiscard]] unsigned pointerEvents() const override { return events_; }
  void onPointerDown(PointerEvent&) override { write("down"); }
  void onPointerUp(PointerEvent&) override { write("up"); }
  void onPointerClick(PointerEvent&) override { write("click"); }
  // The x position goes into the log as a whole number, so a test can tell which move started the
  // drag.
  void onBeginDrag(PointerEvent& e) override { write("begin@" + std::to_string(static_cast<int>(e.position.x))); }
  void onDrag(PointerEvent& e) override {
    lastDelta = e.delta;
    write("drag");
  }
  void onEndDrag(PointerEvent&) override { write("end"); }
  // Writes "-" when nothing was being dragged, as dragged may be null.
  void onDrop(PointerEvent& e) override { write("drop:" + (e.dragged ? e.dragged->name() : std::string("-"))); }

 private:
  void write(const std::string& what) { log_->push_back(gameObject().name() + "." + what); }
  Log* log_;
  unsigned events_;
};

// Seven low bits, one for each of the seven events Recorder overrides.
constexpr unsigned kAll = 0x7F;

struct PointerFixture : ::testing::Test {
  Log log;
  VirtualClock clock;
  World world{clock, Vec2{1000.0f, 1000.0f}};
  PointerInput pointer{world};

  // The position is an offset from the screen centre: {-300, 0} puts the box around (200, 500),
  // covering 100 to 300 across.
  GameObject& target(const std::string& name, Vec2 at, GameObject* parent = nullptr) {
    GameObject& object = world.createObject(name, parent);
    object.transform().anchoredPosition = at;
    object.transform().sizeDelta = {200.0f, 200.0f};
    object.addComponent<Image>();
    return object;
  }
};

TEST_F(PointerFixture, ClickGoesToTheTopmostHandlerAndBubblesUpFromItsChild) {
  GameObject& button = target("Button", {0.0f, 0.0f});
  button.addComponent<Recorder>(log, PointerHandler::kPointerClick);
  target("Label", {0.0f, 0.0f}, &button);  // a child without handlers, on top
  GameObject& under = target("Under", {0.0f, 0.0f});
  // Created last, it would lie on top; moving it first among the roots puts it below Button.
  under.setAsFirstSibling();
  under.addComponent<Recorder>(log, kAll);
  pointer.click({500.0f, 500.0f});
  // Under takes every event yet logs nothing: the click stops at the first handler found upwards
  // from Label.
  EXPECT_EQ(log, (Log{"Button.click"}));
}

TEST_F(PointerFixture, ReleaseAwayFromThePressedHandlerIsNoClick) {
  target("A", {-300.0f, 0.0f})
      .addComponent<Recorder>(
          log, PointerHandler::kPointerDown | PointerHandler::kPointerUp | PointerHandler::kPointerClick);
  target("B", {300.0f, 0.0f}).addComponent<Recorder>(log, PointerHandler::kPointerClick);
  pointer.down({200.0f, 500.0f});
  pointer.up({800.0f, 500.0f});
  // A still gets its release although the pointer is over B, and B gets no click because the press
  // began elsewhere.
  EXPECT_EQ(log, (Log{"A.down", "A.up"}));
}

TEST_F(PointerFixture, DragBeginsPastTheThresholdStepsThenEndsWithADropAndNoClick) {
  GameObject& card = target("Card", {-300.0f, 0.0f});
  Recorder& recorder = card.addComponent<Recorder>(log, kAll);
  target("Pile", {300.0f, 0.0f}).addComponent<Recorder>(log, PointerHandler::kDrop);
  pointer.down({200.0f, 500.0f});
  pointer.move({205.0f, 500.0f});  // under the threshold: nothing yet
  pointer.move({230.0f, 500.0f});
  pointer.move({800.0f, 500.0f});
  // The delta is the step since the previous move, 800 - 230, not the distance from the press.
  EXPECT_FLOAT_EQ(recorder.lastDelta.x, 570.0f);
  pointer.up({800.0f, 500.0f});
  // The move to 230 both begins the drag and delivers its first step. On release the order is up,
  // drop on the pile, then end; the card also takes clicks, yet none follows a drag.
  EXPECT_EQ(log,
            (Log{"Card.down", "Card.begin@230", "Card.drag", "Card.drag", "Card.up", "Pile.drop:Card", "Card.end"}));
  EXPECT_FALSE(pointer.pressed());
}

TEST_F(PointerFixture, HandlerDestroyedDuringADragGetsNoFurtherEvents) {
  GameObject& card = target("Card", {0.0f, 0.0f});
  card.addComponent<Recorder>(log, kAll);
  pointer.down({500.0f, 500.0f});
  pointer.move({560.0f, 500.0f});
  world.destroy(card);
  // destroy only queues the card; running a frame removes it while the pointer is still down.
  world.loop().runFrame();
  pointer.move({600.0f, 500.0f});
  pointer.up({600.0f, 500.0f});
  // The later move and release add nothing, not even an up or end for the lost card.
  EXPECT_EQ(log, (Log{"Card.down", "Card.begin@560", "Card.drag"}));
}

TEST_F(PointerFixture, DisabledHandlerIsPassedOverForItsParent) {
  GameObject& row = target("Row", {0.0f, 0.0f});
  row.addComponent<Recorder>(log, PointerHandler::kPointerClick);
  GameObject& cell = target("Cell", {0.0f, 0.0f}, &row);
  // Cell is on top and would take the click if enabled; the search moves on to its parent Row.
  cell.addComponent<Recorder>(log, PointerHandler::kPointerClick).setEnabled(false);
  pointer.click({500.0f, 500.0f});
  EXPECT_EQ(log, (Log{"Row.click"}));
}

}  // namespace
}  // namespace tp::engine
