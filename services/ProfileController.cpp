/*
 * Shows the player's details and game statistics in a lobby panel. Each showing first draws what
 * LocalPlayer already holds, then starts two independent fetches: one redraws the details and the
 * top bar, the other fills the totals and the rows per game from LocalVariable::Stats. Build must
 * have run before, since both fetches write into the widgets it creates.
 */
#include "services/ProfileController.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "services/ProfileText.hpp"
#include "services/ServicesNavigation.hpp"
#include "services/StatsRowController.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/WalletText.hpp"

namespace Velmora {
namespace {

// What a statistics row needs of a game: the name to print and the key for looking up its art.
struct FoundGame {
  std::string name;
  std::string hiddenName;
};

// The catalogue game with this id, else the variation with it (named as the variation, shown
// with its game's art; the last match wins).
std::optional<FoundGame> findGame(int gameId) {
  // Games are searched before variations, so a game wins if a variation shares its id. If id 7 is
  // only a variation of game 3, the result has the variation's display name and game 3's
  // hiddenName. An unknown id gives an empty optional.
  for (const auto& game : LocalVariable::Games) {
    if (game.id == gameId) return FoundGame{game.displayName, game.hiddenName};
  }
  std::optional<FoundGame> found;
  for (const auto& game : LocalVariable::Games) {
    for (const auto& variation : game.variations) {
      if (variation.id == gameId) found = FoundGame{variation.displayName, game.hiddenName};
    }
  }
  return found;
}

}  // namespace

void ProfileController::Build() {
  using LobbyWidgets::AddLabel;
  Balance = &AddLabel(*Content, "Balance", "", {900.0f, 70.0f}, {0.0f, 800.0f}, 36);
  Profile = &LobbyWidgets::AddImage(*Content, "Profile", "", {220.0f, 220.0f}, {0.0f, 620.0f});
  Name = &AddLabel(*Content, "Name", "", {900.0f, 70.0f}, {0.0f, 460.0f}, 44);
  Id = &AddLabel(*Content, "Id", "", {900.0f, 60.0f}, {0.0f, 390.0f});
  Mobile = &AddLabel(*Content, "Mobile", "", {900.0f, 60.0f}, {0.0f, 330.0f});
  LobbyWidgets::AddButton(*Content, "EditBtn", "Edit Profile", {420.0f, 100.0f}, {0.0f, 230.0f}).onClick.add([this] {
    OnClickEditBtn();
  });
  // The totals under captions that say what they count.
  AddLabel(*Content, "GamesPlayedCaption", "Games Played", {400.0f, 50.0f}, {-250.0f, 140.0f}, 30);
  AddLabel(*Content, "GamesWonCaption", "Games Won", {400.0f, 50.0f}, {250.0f, 140.0f}, 30);
  GamesPlayed = &AddLabel(*Content, "GamesPlayed", "0", {400.0f, 70.0f}, {-250.0f, 85.0f}, 40);
  GamesWon = &AddLabel(*Content, "GamesWon", "0", {400.0f, 70.0f}, {250.0f, 85.0f}, 40);
  tp::engine::GameObject& stats = Content->addChild("GameStatsObj");
  stats.transform().anchoredPosition = {0.0f, -40.0f};
  GameStatsObj = &stats;
  GameStats_Parent = &stats.addChild("GameStats_Parent");
  // Hidden until _GetStats finds an entry for a single game, so a player without any sees no empty
  // block.
  stats.setActive(false);
}

void ProfileController::OnDisplayed() {
  SetData();
  // Neither routine waits for the other, and each has its own result, so a failure in one does not
  // stop the other.
  StartCoroutine(_GetUserDetails());
  StartCoroutine(_GetStats());
}

void ProfileController::SetData() {
  Balance->text = WalletText::ProfileBalance();
  Profile->sprite = GeneralFX::instance()->GetProfilePicture(LocalPlayer::avatarId(), false);
  Name->text = LocalPlayer::name();
  Id->text = "User Id: " + LocalPlayer::userId();
  Mobile->text = "Phone: " + LocalPlayer::mobile();
}

void ProfileController::OnClickEditBtn() {
  GeneralFX::instance()->PlayButtonSound();
  navigation_.LoadEditProfile();
}

tp::engine::Routine ProfileController::_GetUserDetails() {
  BackendResult result;
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine call = CallBackend(
      "Get User Details", [](APIManager& api, const std::string& id) { api.GetUserDetails(id); }, result);
  co_await call;
  if (!result.ok) {
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  // The same SetData that drew the stored values now reads LocalPlayer again. The top bar is
  // refreshed only on success, after the early return above.
  SetData();
  navigation_.RefreshTopBar();
}

// Puts the statistics back to their initial state. The loop relies on setParent lowering
// childCount at once.
void ProfileController::ClearStats() {
  GamesPlayed->text = "0";
  GamesWon->text = "0";
  GameStatsObj->setActive(false);
  while (GameStats_Parent->childCount() > 0) {
    tp::engine::GameObject& row = GameStats_Parent->child(GameStats_Parent->childCount() - 1);
    row.setParent(nullptr, false);  // out of the list at once, gone at the frame's end
    world().destroy(row);
  }
}

tp::engine::Routine ProfileController::_GetStats() {
  // Cleared before the wait, so old figures are not shown meanwhile and rows from an earlier
  // showing do not pile up. If the call fails, the zeros and the hidden block remain.
  ClearStats();
  BackendResult result;
  const BackendLoading silent{.show = false, .text = {}, .keepOnFailure = false};
  tp::engine::Routine call = CallBackend(
      "Get Stats", [](APIManager& api, const std::string& id) { api.GetStats(id); }, result, silent);
  co_await call;
  if (!result.ok) {
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  int rows = 0;
  for (const auto& stats : LocalVariable::Stats) {
    // The entry with game id 0 holds the totals over all games; it feeds the two labels and makes
    // no row.
    if (stats.gameId == 0) {
      GamesPlayed->text = std::to_string(stats.gamesPlayed);
      GamesWon->text = std::to_string(stats.gamesWon);
      continue;
    }
    GameStatsObj->setActive(true);
    const std::optional<FoundGame> game = findGame(stats.gameId);
    // A game found in neither the catalogue nor its variations is skipped before rows is raised,
    // so the next row takes its slot and no gap appears.
    if (!game) continue;
    const GameData* art = GeneralFX::instance()->GetGameData(game->hiddenName);
    StatsRowController::Make(*GameStats_Parent, rows++)
        .SetData(art != nullptr ? art->squareIcon : std::string(), game->name,
                 ProfileText::PlainNumber(stats.winPercent) + "%", ProfileText::PlainNumber(stats.totalEarnings));
  }
}

}  // namespace Velmora
