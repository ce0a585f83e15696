// The desktop window's figures with SDL's software renderer (run it under Xvfb through
// window-bench.sh):
// - start to first frame: from the program's start to the first frame of a lobby-like screen
//   shown in the window (window, fonts, art, screen built, drawn and presented);
// - frame time at the table during a deal: 6 seats, 13 cards each flying from the deck to the
//   seats, turning as they go; every frame drawn and presented; p50 / p99 / worst;
// - resident memory after ten such deals (cards made and destroyed each deal).
//
//   tp-window-bench [--deals N] [--width W --height H]
//
// Prints one line per figure and its goal; exits 1 when a goal is missed.

#include "art/GameArt.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/input/KeyInput.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/desktop/DesktopWindow.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tp::engine::GameObject;
using tp::engine::Image;
using tp::engine::Text;
using tp::engine::Vec2;
using tp::engine::World;

const Clock::time_point programStart = Clock::now();

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

GameObject& place(GameObject& parent, const char* name, const std::string& sprite, Vec2 at, Vec2 size) {
  GameObject& object = parent.addChild(name);
  object.transform().anchoredPosition = at;
  object.transform().sizeDelta = size;
  object.addComponent<Image>(sprite);
  return object;
}

void label(GameObject& parent, const std::string& text, Vec2 at, Vec2 size, int fontSize) {
  GameObject& object = parent.addChild("Text");
  object.transform().anchoredPosition = at;
  object.transform().sizeDelta = size;
  auto& t = object.addComponent<Text>(text);
  t.fontSize = fontSize;
  t.alignment = Text::Align::Center;
  t.raycastTarget = false;
}

// A lobby's weight of drawing: a header with the balance, game tiles with their buttons, a
// bottom bar.
void buildLobby(World& world) {
  GameObject& canvas = world.createObject("Canvas");
  canvas.transform().stretchToParent();
  canvas.addComponent<Image>("felt");
  GameObject& header = place(canvas, "Header", "panel", {0, 880}, {1080, 160});
  place(header, "Avatar", "avatar_3", {-440, 0}, {120, 120});
  label(header, "<b>Guest 4821</b>", {-200, 20}, {360, 60}, 40);
  place(header, "Chip", "chip", {260, 0}, {70, 70});
  label(header, "1,250.00", {400, 0}, {220, 60}, 40);
  const char* games[] = {"Points Rummy", "Pool Rummy 101", "Pool Rummy 201", "Deals Rummy", "Practice", "Tournaments"};
  for (int i = 0; i < 6; ++i) {
    const Vec2 at{i % 2 == 0 ? -260.0f : 260.0f, 560.0f - static_cast<float>(i / 2) * 420.0f};
    GameObject& tile = place(canvas, "Tile", "dialog_bg", at, {480, 380});
    place(tile, "Card", "AS", {-120, 40}, {130, 182});
    place(tile, "Card", "JJ", {-40, 40}, {130, 182});
    label(tile, games[i], {0, -90}, {440, 60}, 38);
    GameObject& play = place(tile, "PlayButton", "button_green", {0, -150}, {260, 70});
    label(play, "<b>Play</b>", {0, 0}, {260, 70}, 36);
  }
  GameObject& bar = place(canvas, "Bar", "panel", {0, -900}, {1080, 120});
  for (int i = 0; i < 4; ++i) place(bar, "Tab", "button", {-405.0f + i * 270.0f, 0}, {240, 90});
}

// The table and the cards of a deal, flying from the deck to the seats.
struct Deal {
  std::vector<GameObject*> cards;
  std::vector<Vec2> targets;
};

const Vec2 kSeats[6] = {{0, -620}, {-400, -200}, {-400, 400}, {0, 700}, {400, 400}, {400, -200}};

void buildTable(World& world) {
  GameObject& canvas = world.createObject("Canvas");
  canvas.transform().stretchToParent();
  canvas.addComponent<Image>("felt");
  for (int i = 0; i < 6; ++i) {
    GameObject& seat = place(canvas, "Seat", "avatar_" + std::to_string(i), kSeats[i] + Vec2{0, 140}, {130, 130});
    label(seat, "Player " + std::to_string(i + 1), {0, -95}, {260, 50}, 30);
  }
  place(canvas, "Deck", "card_back", {0, 0}, {150, 210});
  place(canvas, "Open", "QS", {180, 0}, {150, 210});
}

Deal startDeal(World& world) {
  static const std::string ranks = "A23456789TJQK";
  static const std::string suits = "HDCS";
  Deal deal;
  GameObject& canvas = *world.find("Canvas");
  for (int round = 0; round < 13; ++round) {
    for (int seat = 0; seat < 6; ++seat) {
      const int n = round * 6 + seat;
      const std::string code =
          n == 77 ? "JJ"
                  : std::string{ranks[static_cast<std::size_t>(n % 13)], suits[static_cast<std::size_t>(n / 13 % 4)]};
      GameObject& card = place(canvas, "Card", seat == 0 ? code : "card_back", {0, 0}, {150, 210});
      deal.cards.push_back(&card);
      deal.targets.push_back(kSeats[seat] + Vec2{(static_cast<float>(round) - 6.0f) * (seat == 0 ? 62.0f : 8.0f), 0});
    }
  }
  return deal;
}

// Card n leaves the deck at n * 20 ms and takes 300 ms to reach its seat, turning once.
void moveCards(Deal& deal, double t) {
  for (std::size_t n = 0; n < deal.cards.size(); ++n) {
    const double k = std::clamp((t - static_cast<double>(n) * 0.02) / 0.3, 0.0, 1.0);
    auto& transform = deal.cards[n]->transform();
    transform.anchoredPosition = deal.targets[n] * static_cast<float>(k);
    transform.localEulerAngles = {0, 0, static_cast<float>((1.0 - k) * 360.0)};
  }
}

// The window's renderer, timing its two halves: drawing the frame and showing it.
class TimedPresenter final : public tp::engine::Renderer {
 public:
  TimedPresenter(tp::engine::DesktopWindow& window, tp::engine::SoftwareRenderer& renderer)
      : window_(window), renderer_(renderer) {}
  void render(const World& world) override {
    const auto start = Clock::now();
    renderer_.resize(window_.pixelWidth(), window_.pixelHeight());
    renderer_.render(world);
    const auto drawn = Clock::now();
    window_.present(renderer_.surface());
    if (recording) {
      drawing.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
      showing.push_back(millisecondsSince(drawn));
    }
  }
  bool recording = false;
  std::vector<double> drawing;
  std::vector<double> showing;

 private:
  tp::engine::DesktopWindow& window_;
  tp::engine::SoftwareRenderer& renderer_;
};

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
  return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  int deals = 10;
  tp::engine::DesktopWindow::Options options;
  options.softwareRenderer = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--deals") == 0) deals = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--width") == 0) options.width = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--height") == 0) options.height = std::atoi(argv[i + 1]);
  }

  tp::engine::DesktopWindow window(options);
  tp::engine::FontLibrary fonts;
  tp::art::GameArt art(fonts);
  tp::engine::SoftwareRenderer renderer(fonts, &art, window.pixelWidth(), window.pixelHeight());
  TimedPresenter presenter(window, renderer);
  tp::engine::VirtualClock clock;
  World world(clock, {static_cast<float>(window.pixelWidth()) / window.uiScale(),
                      static_cast<float>(window.pixelHeight()) / window.uiScale()});
  tp::engine::VirtualRunner runner(world.loop(), clock);
  tp::engine::PointerInput pointer(world);
  tp::engine::KeyInput keys(world);
  world.setRenderer(&presenter);
  world.loop().addFrameHook([&] { window.pumpEvents(world, pointer, keys); });
  world.screens().registerScreen("Lobby", buildLobby);
  world.screens().registerScreen("Table", buildTable);

  world.screens().load("Lobby");
  runner.frames(1);  // the screen is built at the end of this frame
  runner.frames(1);  // and drawn and shown in this one
  const double firstFrame = millisecondsSince(programStart);

  world.screens().load("Table");
  runner.frames(1);
  std::vector<double> frameTimes;
  presenter.recording = true;
  const int framesPerDeal = static_cast<int>(std::ceil((77 * 0.02 + 0.3) * 60.0)) + 10;
  for (int d = 0; d < deals; ++d) {
    Deal deal = startDeal(world);
    for (int f = 0; f < framesPerDeal; ++f) {
      moveCards(deal, f / 60.0);
      const auto start = Clock::now();
      runner.frames(1);
      frameTimes.push_back(millisecondsSince(start));
    }
    for (GameObject* card : deal.cards) world.destroy(*card);
    runner.frames(1);
  }
  world.setRenderer(nullptr);
  const double resident = residentMegabytes();
  const double p50 = percentile(frameTimes, 0.50);
  const double p99 = percentile(frameTimes, 0.99);
  const double worst = *std::max_element(frameTimes.begin(), frameTimes.end());

  std::printf("window %d x %d pixels, renderer %s, %d deals, %zu frames\n", window.pixelWidth(), window.pixelHeight(),
              window.rendererName().c_str(), deals, frameTimes.size());
  std::printf("start to first lobby frame   %8.1f ms   (goal: at most 500 ms)\n", firstFrame);
  std::printf("deal frame p50               %8.2f ms\n", p50);
  std::printf("deal frame p99               %8.2f ms   (goal: at most 16 ms)\n", p99);
  std::printf("deal frame worst             %8.2f ms\n", worst);
  std::printf("  of which drawing p50 / p99  %6.2f / %.2f ms, showing p50 / p99 %.2f / %.2f ms\n",
              percentile(presenter.drawing, 0.5), percentile(presenter.drawing, 0.99),
              percentile(presenter.showing, 0.5), percentile(presenter.showing, 0.99));
  std::printf("resident after %2d deals      %8.1f MB   (goal: at most 150 MB)\n", deals, resident);
  const bool met = firstFrame <= 500.0 && p99 <= 16.0 && resident <= 150.0;
  std::printf("%s\n", met ? "all goals met" : "a goal is missed");
  return met ? 0 : 1;
}
