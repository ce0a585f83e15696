#pragma once

#include "lobby/LobbyPanel.hpp"

#include "api/records/GetGameDetails.hpp"
#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tp::engine {
class GameObject;
class World;
}  // namespace tp::engine

namespace Velmora {

class GameDownloadController;
class HomeController;
class RoomsController;
class SearchController;
class MainSceneUiHandler;

// Adds a panel from another folder to the lobby: builds it under `panels` (main panels) or
// `overlays` (drawn above the bars) with AddLobbyPanel and assigns the lobby's field for it
// (`ui.walletController = &wallet;`). The lobby's switches and back key then drive it.
using MainScenePanelBuilder =
    std::function<void(MainSceneUiHandler& ui, tp::engine::GameObject& panels, tp::engine::GameObject& overlays)>;

// The lobby's per-build settings.
struct MainSceneConfig {
  std::string howToPlayUrl;  // the room list's how-to-play video
  std::vector<MainScenePanelBuilder> panels;
};

// The lobby screen ("MainScene"): on opening it fetches the user details, opens the
// master-server session, fetches the unread-message count and the catalogue, and shows home.
// It owns the top bar (avatar, name, id, balance), the bottom bar (six tabs, inbox badge),
// every panel of the lobby, the switches between them and the back key. Exactly one main
// panel is active at a time, plus at most the download panel and the offer terms overlay.
// Panels of other folders join through MainSceneConfig::panels; a switch to a panel that no
// build added still sets the bars and leaves the panel area empty.
// `instance()` is the live lobby, if any.
// Thread safety: main thread only.
class MainSceneUiHandler final : public tp::engine::Behaviour {
 public:
  static constexpr const char* kSceneName = "MainScene";

  static void Register(tp::engine::World& world, MainSceneConfig config);
  [[nodiscard]] static MainSceneUiHandler* instance();
  ~MainSceneUiHandler() override;

  // Top bar.
  tp::engine::Ref<tp::engine::GameObject> TopBar;
  tp::engine::Ref<tp::engine::Image> ProfileImage;
  tp::engine::Ref<tp::engine::Text> PlayerName;
  tp::engine::Ref<tp::engine::Text> PlayerId;
  tp::engine::Ref<tp::engine::Text> Balance;
  std::vector<tp::engine::Ref<tp::engine::GameObject>> BalanceLayoutGroups;

  // Bottom bar.
  tp::engine::Ref<tp::engine::GameObject> BottomBar;
  tp::engine::Ref<tp::engine::GameObject> Home_Default, Home_Selected;
  tp::engine::Ref<tp::engine::GameObject> Refer_Default, Refer_Selected;
  tp::engine::Ref<tp::engine::GameObject> Offer_Default, Offer_Selected;
  tp::engine::Ref<tp::engine::GameObject> Inbox_Default, Inbox_Selected;
  tp::engine::Ref<tp::engine::GameObject> Wallet_Default, Wallet_Selected;
  tp::engine::Ref<tp::engine::GameObject> Settings_Default, Settings_Selected;
  tp::engine::Ref<tp::engine::GameObject> InboxBadge;
  tp::engine::Ref<tp::engine::Text> InboxBadge_Text;

  // Panels of this folder.
  tp::engine::Ref<HomeController> homeController;
  tp::engine::Ref<SearchController> searchController;
  tp::engine::Ref<RoomsController> roomsController;
  tp::engine::Ref<GameDownloadController> gameDownloadController;
  // Panels of the wallet and player services.
  tp::engine::Ref<LobbyPanel> profileController, editProfileController, referController, offersController,
      offersTermsConditionsController, walletController, withdrawController, accountController, txnHistoryController,
      depositController, inboxListController, inboxViewController, settingsController, privacyPolicyController,
      termsConditionsController, aboutUsController, supportListController, supportCreateController;

  std::optional<APIClasses::GetGameDetails_Game> lastLoadedRoom;

  // Panel switches.
  void HideAllPanels();
  void LoadHome();
  void LoadSearch(int categoryId);
  void LoadGameDownload(const APIClasses::GetGameDetails_Game& game);
  void LoadRooms(const APIClasses::GetGameDetails_Game& game);
  void LoadProfile();
  void LoadEditProfile();
  void LoadRefer();
  void LoadOffers();
  void LoadOffersTermsConditions();
  void LoadWallet();
  void LoadDeposit();
  void LoadTxnHistory();
  void LoadGameTxnHistory();
  void LoadWithdraw();
  void LoadAccount();
  void LoadInboxList();
  void LoadInboxView();
  void LoadSettings();
  void LoadPrivacyPolicy();
  void LoadTermsConditions();
  void LoadAboutUs();
  void LoadSupportList();
  void LoadSupportCreate();

  void OnClickRefreshBtn();
  void OnClickProfileBtn();
  void _OnClickBack();
  void OnClickBack();
  void UpdateInboxBadge();
  // Fills the top bar from the profile and shows it.
  void SetTopBar();
  // Fills the top bar from the profile, shown or hidden as it is (a panel without bars keeps it hidden).
  void RefreshTopBar();
  void SetBottomBar(const tp::engine::Ref<tp::engine::GameObject>& SelectedObj);
  // Lays the boxes out again, one a frame, from the end of this frame.
  static tp::engine::Routine ResetLayout(std::vector<tp::engine::Ref<tp::engine::GameObject>> LayoutGroups);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Whether any of the six payout details the withdrawal needs is empty or blank.
  [[nodiscard]] static bool payoutMissing();
  tp::engine::Routine _GetUserDetails();
  tp::engine::Routine _GetMessages();
  tp::engine::Routine _GetGameDetails();
  // A failed opening fetch: the error with "Retry" (run `retry`) and "Re-Login".
  void offerRetry(const std::string& error, std::function<void()> retry);
  [[nodiscard]] std::vector<LobbyPanel*> allPanels() const;
  [[nodiscard]] static bool active(const LobbyPanel* panel) { return panel != nullptr && panel->isActive(); }
  static void show(LobbyPanel* panel) {
    if (panel != nullptr) panel->Display();
  }
};

}  // namespace Velmora
