/*
 * Builds the lobby scene and then runs it: which panel is showing, what the two bars display and
 * where the back key leads. Register stores a scene builder; when the scene starts, coroutines
 * fetch the user details and then either the messages and catalogue or, for a player still signing
 * up, nothing beyond the edit-profile form. Nearly all panel switches begin with HideAllPanels,
 * which hides both bars too, so a switch has to turn on again the bars it wants. lastLoadedRoom
 * survives some switches and is cleared by others, and that decides whether back returns to a room
 * list or to the wallet.
 */
#include "lobby/MainSceneUiHandler.hpp"

#include "lobby/BackendCall.hpp"
#include "lobby/GameDownloadController.hpp"
#include "lobby/HomeController.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "lobby/RoomsController.hpp"
#include "lobby/SearchController.hpp"

#include "api/APIManager.hpp"
#include "app/DialogBoxController.hpp"
#include "app/GeneralFX.hpp"
#include "app/GeneralManager.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/core/Key.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/HorizontalLayout.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"

#include <algorithm>
#include <cctype>

namespace Velmora {
namespace {

using tp::engine::GameObject;
using tp::engine::Ref;
using namespace LobbyWidgets;

// Set in Awake and cleared only by the handler that is still registered, so an old lobby destroyed
// after a new one has awoken does not wipe out the new one's entry.
MainSceneUiHandler* live = nullptr;

constexpr tp::engine::Color kBarColour{0.14f, 0.17f, 0.25f, 1.0f};

// Both anchors sit on the same horizontal edge and span the full width, so a width delta of 0
// means as wide as the canvas and `height` is the real height. The pivot lies on that edge too,
// which makes the bar grow inwards from it.
GameObject& addBar(GameObject& canvas, const char* name, bool top, float height) {
  GameObject& bar = canvas.addChild(name);
  bar.transform().anchorMin = {0.0f, top ? 1.0f : 0.0f};
  bar.transform().anchorMax = {1.0f, top ? 1.0f : 0.0f};
  bar.transform().pivot = {0.5f, top ? 1.0f : 0.0f};
  bar.transform().sizeDelta = {0.0f, height};
  bar.addComponent<tp::engine::Image>().color = kBarColour;
  return bar;
}

void buildTopBar(GameObject& canvas, MainSceneUiHandler& ui) {
  GameObject& bar = addBar(canvas, "TopBar", true, 200.0f);
  ui.TopBar = &bar;
  auto& avatar = AddButton(bar, "ProfileBtn", "", {150.0f, 150.0f}, {-440.0f, 0.0f}, "avatar_0");
  // Capturing `ui` by reference works because the button sits under the canvas that carries the
  // handler.
  avatar.onClick.add([&ui] { ui.OnClickProfileBtn(); });
  ui.ProfileImage = avatar.gameObject().getComponent<tp::engine::Image>();
  ui.PlayerName =
      &AddLabel(bar, "PlayerName", "", {420.0f, 70.0f}, {-120.0f, 35.0f}, 36, tp::engine::Text::Align::Left);
  ui.PlayerId = &AddLabel(bar, "PlayerId", "", {420.0f, 60.0f}, {-120.0f, -40.0f}, 28, tp::engine::Text::Align::Left);
  GameObject& balance = bar.addChild("BalanceBox");
  balance.transform().sizeDelta = {260.0f, 90.0f};
  balance.transform().anchoredPosition = {250.0f, 0.0f};
  auto& layout = balance.addComponent<tp::engine::HorizontalLayout>();
  layout.spacing = 10.0f;
  layout.fitContent = true;
  AddImage(balance, "Coin", "chip", {60.0f, 60.0f}, {0.0f, 0.0f});
  ui.Balance = &AddLabel(balance, "Balance", "", {190.0f, 80.0f}, {0.0f, 0.0f}, 34);
  // Remembered so that RefreshTopBar can have the box laid out again once the balance text has
  // changed its width.
  ui.BalanceLayoutGroups = {&balance};
  AddButton(bar, "RefreshBtn", "R", {110.0f, 110.0f}, {460.0f, 0.0f}, "button").onClick.add([&ui] {
    ui.OnClickRefreshBtn();
  });
}

void buildBottomBar(GameObject& canvas, MainSceneUiHandler& ui) {
  GameObject& bar = addBar(canvas, "BottomBar", false, 180.0f);
  ui.BottomBar = &bar;
  // One row per tab. `normal` and `selected` point at the handler's own fields, so the loop below
  // can fill them in as it creates the labels.
  struct Tab {
    const char* name;
    const char* caption;
    Ref<GameObject>* normal;
    Ref<GameObject>* selected;
    void (MainSceneUiHandler::*open)();
  };
  const Tab tabs[] = {
      {"HomeTab", "Home", &ui.Home_Default, &ui.Home_Selected, &MainSceneUiHandler::LoadHome},
      {"ReferTab", "Refer", &ui.Refer_Default, &ui.Refer_Selected, &MainSceneUiHandler::LoadRefer},
      {"OfferTab", "Offers", &ui.Offer_Default, &ui.Offer_Selected, &MainSceneUiHandler::LoadOffers},
      {"InboxTab", "Inbox", &ui.Inbox_Default, &ui.Inbox_Selected, &MainSceneUiHandler::LoadInboxList},
      {"WalletTab", "Wallet", &ui.Wallet_Default, &ui.Wallet_Selected, &MainSceneUiHandler::LoadWallet},
      {"SettingsTab", "Settings", &ui.Settings_Default, &ui.Settings_Selected, &MainSceneUiHandler::LoadSettings},
  };
  constexpr float kTabWidth = 180.0f;
  // Centres six tabs on the bar: -2.5 * 180 = -450 for the first, then -270, -90, 90, 270 and 450.
  float x = -2.5f * kTabWidth;
  for (const Tab& tab : tabs) {
    auto& button = AddButton(bar, tab.name, "", {kTabWidth, 170.0f}, {x, 0.0f}, "panel");
    // Copied out because `tabs` is a local array that no longer exists when the button is clicked;
    // the lambda must not refer to `tab`.
    auto open = tab.open;
    button.onClick.add([&ui, open] {
      if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
      (ui.*open)();
    });
    GameObject& tabObject = button.gameObject();
    *tab.normal = &AddLabel(tabObject, "Default", tab.caption, {kTabWidth, 60.0f}, {0.0f, -50.0f}, 28).gameObject();
    // Lies exactly over the default label. SetBottomBar keeps one of the two active, so they are
    // not seen together after the first switch that shows the bar.
    auto& chosen = AddLabel(tabObject, "Selected", tab.caption, {kTabWidth, 60.0f}, {0.0f, -50.0f}, 30);
    chosen.color = {1.0f, 0.8f, 0.2f, 1.0f};
    *tab.selected = &chosen.gameObject();
    x += kTabWidth;
  }
  // The parent of the label is the tab button itself. Hanging the badge there, and not on a label,
  // keeps it visible whichever of the two labels is active.
  GameObject& inbox = *ui.Inbox_Default->parent();
  ui.InboxBadge = &AddImage(inbox, "InboxBadge", "button_red", {64.0f, 64.0f}, {50.0f, 50.0f}).gameObject();
  ui.InboxBadge_Text = &AddLabel(*ui.InboxBadge, "Text", "0", {64.0f, 64.0f}, {0.0f, 0.0f}, 26);
}

GameObject& addLayer(GameObject& canvas, const char* name) {
  GameObject& layer = canvas.addChild(name);
  layer.transform().stretchToParent();
  return layer;
}

}  // namespace

// The lambda holds its own copy of `config`, since it runs when the screen is loaded, after this
// call has returned.
void MainSceneUiHandler::Register(tp::engine::World& world, MainSceneConfig config) {
  world.screens().registerScreen(kSceneName, [config](tp::engine::World& w) {
    GameObject& canvas = w.createObject("Canvas");
    canvas.setTag("canvas");
    canvas.transform().stretchToParent();
    auto& ui = canvas.addComponent<MainSceneUiHandler>();
    canvas.addComponent<BundleLoader>();

    // Creation order matters here: panels, then bars, then overlays, which gives the overlays
    // their place above the bars.
    GameObject& panels = addLayer(canvas, "Panels");
    ui.homeController = &HomeController::Build(panels);
    ui.searchController = &SearchController::Build(panels);
    RoomsController& rooms = RoomsController::Build(panels);
    rooms.howToPlayUrl = config.howToPlayUrl;
    ui.roomsController = &rooms;
    buildTopBar(canvas, ui);
    buildBottomBar(canvas, ui);
    GameObject& overlays = addLayer(canvas, "Overlays");
    ui.gameDownloadController = &GameDownloadController::Build(overlays);
    // Must run before the loop below, which reaches panels through the handler's fields. A panel
    // whose builder does not assign its field gets no back action and is not hidden by the
    // switches.
    for (const MainScenePanelBuilder& build : config.panels) build(ui, panels, overlays);

    // Every panel's own back button follows the lobby's back key.
    for (LobbyPanel* panel : ui.allPanels()) panel->backAction = [&ui] { ui.OnClickBack(); };
    // The bars stay hidden until a switch shows them, as the profile they display has not been
    // fetched yet.
    ui.TopBar->setActive(false);
    ui.BottomBar->setActive(false);
  });
}

MainSceneUiHandler* MainSceneUiHandler::instance() { return live; }

// Repeats the check in OnDestroy, so instance() cannot hand out a destroyed handler even if only
// the destructor runs.
MainSceneUiHandler::~MainSceneUiHandler() {
  if (live == this) live = nullptr;
}

void MainSceneUiHandler::Awake() { live = this; }

void MainSceneUiHandler::OnDestroy() {
  if (live == this) live = nullptr;
}

// The one list behind HideAllPanels, the back actions and the held-back-key test. A new panel
// field has to be added here too, or its panel would stay on screen when another opens.
std::vector<LobbyPanel*> MainSceneUiHandler::allPanels() const {
  std::vector<LobbyPanel*> panels{homeController.get(),
                                  searchController.get(),
                                  roomsController.get(),
                                  gameDownloadController.get(),
                                  profileController.get(),
                                  editProfileController.get(),
                                  referController.get(),
                                  offersController.get(),
                                  offersTermsConditionsController.get(),
                                  walletController.get(),
                                  withdrawController.get(),
                                  accountController.get(),
                                  txnHistoryController.get(),
                                  depositController.get(),
                                  inboxListController.get(),
                                  inboxViewController.get(),
                                  settingsController.get(),
                                  privacyPolicyController.get(),
                                  termsConditionsController.get(),
                                  aboutUsController.get(),
                                  supportListController.get(),
                                  supportCreateController.get()};
  // Drops the fields that no builder assigned, so callers can dereference the entries without a
  // null test.
  std::erase(panels, nullptr);
  return panels;
}

// --- opening ---------------------------------------------------------------------------

void MainSceneUiHandler::Start() {
  // Room rows ignore clicks while this flag is true, so a value left over from an earlier search
  // would block the whole room list.
  LocalVariable::isFindingRoom = false;
  if (GeneralFX* fx = GeneralFX::instance()) fx->SetOrientation(Orientation::Portrait);
  StartCoroutine(_GetUserDetails());
}

// Used by both opening fetches that cannot be skipped. The singletons are looked up again inside
// the callbacks because those run later, when the player picks a button.
void MainSceneUiHandler::offerRetry(const std::string& error, std::function<void()> retry) {
  GeneralFX* fx = GeneralFX::instance();
  if (fx == nullptr) return;
  DialogBoxController* dialog = fx->ShowDialog(
      error,
      [retry = std::move(retry)] {
        // Comes before the retry, which puts up a loading display of its own; in the opposite
        // order this call could take the new one down.
        if (GeneralFX* feedback = GeneralFX::instance()) feedback->HideLoading(nullptr);
        retry();
      },
      [] {
        if (GeneralManager* manager = GeneralManager::instance()) manager->Logout();
      });
  if (dialog != nullptr) dialog->RenameButtons("Retry", "Re-Login", "");
}

tp::engine::Routine MainSceneUiHandler::_GetUserDetails() {
  // A local of the coroutine, so it lives across the wait below and the reference given to
  // CallBackend stays valid until the call has filled it in.
  BackendResult result;
  tp::engine::Routine call = CallBackend(
      "Get User Details", [](APIManager& api, const std::string& id) { api.GetUserDetails(id); }, result,
      BackendLoading::Showing("Fetching User Details", true));
  co_await call;
  if (!result.ok) {
    offerRetry(result.error, [this] { StartCoroutine(_GetUserDetails()); });
    co_return;
  }
  // Neither coroutine is awaited, so both proceed alongside the ticket request below. A player
  // still signing up gets the form instead, and no messages or catalogue are requested in this
  // pass.
  if (LocalPlayer::isSignUpDone()) {
    StartCoroutine(_GetMessages());
    StartCoroutine(_GetGameDetails());
  } else {
    LoadEditProfile();
  }
  // A seat ticket for the servers that require one; a back end that issues none (or fails
  // here) leaves the ticket as it was, and servers that take bare ids seat the player anyway.
  BackendResult ticket;
  tp::engine::Routine ticketCall = CallBackend(
      "Seat Ticket", [](APIManager& api, const std::string& id) { api.SeatTicket(id); }, ticket,
      BackendLoading::None());
  co_await ticketCall;
  // Runs after the ticket call has ended, whatever its result, so that a ticket it delivers is
  // there before the session is opened.
  if (GeneralManager* manager = GeneralManager::instance()) manager->InitCorvane();
}

// The result is not examined: after a failed call the badge is simply redrawn from the count
// LocalVariable already holds.
tp::engine::Routine MainSceneUiHandler::_GetMessages() {
  BackendResult result;
  tp::engine::Routine call = CallBackend(
      "Get Messages", [](APIManager& api, const std::string& id) { api.GetMessages(0, id); }, result,
      BackendLoading::None());
  co_await call;
  UpdateInboxBadge();
}

tp::engine::Routine MainSceneUiHandler::_GetGameDetails() {
  BackendResult result;
  tp::engine::Routine call = CallBackend(
      "Get Game Details", [](APIManager& api, const std::string& id) { api.GetGameDetails(id); }, result,
      BackendLoading::Showing("Fetching Game Details", true));
  co_await call;
  if (!result.ok) {
    offerRetry(result.error, [this] { StartCoroutine(_GetGameDetails()); });
    co_return;
  }
  // Home and search are both filled before home is shown, so neither opens without its games. A
  // failed fetch has already left through the retry above.
  homeController->LoadAllCategoryGames();
  searchController->LoadAllFilters();
  searchController->LoadAllGames();
  co_await tp::engine::endOfFrame();
  LoadHome();
  // Last on purpose: the switch to home happens before the loading display goes away.
  if (GeneralFX* fx = GeneralFX::instance()) fx->HideLoading(nullptr);
}

// --- bars ------------------------------------------------------------------------------

void MainSceneUiHandler::SetTopBar() {
  RefreshTopBar();
  TopBar->setActive(true);
}

void MainSceneUiHandler::RefreshTopBar() {
  // Without a GeneralFX the old picture stays, while the texts below are still updated.
  if (const GeneralFX* fx = GeneralFX::instance())
    ProfileImage->sprite = fx->GetProfilePicture(LocalPlayer::avatarId(), false);
  PlayerName->text = LocalPlayer::name();
  PlayerId->text = LocalPlayer::userId();
  Balance->text = ValueExtensions::ToKMBTFormat(LocalPlayer::balance());
  // The new text can change the width of the balance box, and its layout is rebuilt only after the
  // frame has ended.
  StartCoroutine(ResetLayout(BalanceLayoutGroups));
}

// Expects one of the `*_Selected` fields. With Wallet_Selected, the wallet's highlighted label
// goes on and its default label off, and the other five tabs get the reverse. Any other object
// would leave all six tabs in their default look.
void MainSceneUiHandler::SetBottomBar(const Ref<GameObject>& SelectedObj) {
  const std::pair<Ref<GameObject>*, Ref<GameObject>*> tabs[] = {
      {&Home_Default, &Home_Selected},   {&Refer_Default, &Refer_Selected},   {&Offer_Default, &Offer_Selected},
      {&Inbox_Default, &Inbox_Selected}, {&Wallet_Default, &Wallet_Selected}, {&Settings_Default, &Settings_Selected}};
  for (const auto& [normal, selected] : tabs) {
    (*selected)->setActive(*selected == SelectedObj);
    (*normal)->setActive(!(*selected)->activeSelf());
  }
  UpdateInboxBadge();
  BottomBar->setActive(true);
}

void MainSceneUiHandler::UpdateInboxBadge() {
  // Caps the number shown: if the limit were 99, 120 unread messages would read "99". A count of 0
  // hides the badge.
  const int count = std::min(LocalVariable::unreadMessageCount, LocalVariable::maxUnreadMessageCount);
  InboxBadge_Text->text = std::to_string(count);
  InboxBadge->setActive(count > 0);
}

// Takes the list by value because the coroutine outlives the caller's argument; the room list, for
// one, passes a temporary.
tp::engine::Routine MainSceneUiHandler::ResetLayout(std::vector<Ref<GameObject>> LayoutGroups) {
  co_await tp::engine::endOfFrame();
  for (const Ref<GameObject>& group : LayoutGroups) {
    // A box may have been destroyed during one of the waits, so each is tested just before use.
    if (group) tp::engine::LayoutRebuilder::rebuild(*group);
    co_await tp::engine::endOfFrame();
  }
}

// --- panel switches --------------------------------------------------------------------

void MainSceneUiHandler::HideAllPanels() {
  for (LobbyPanel* panel : allPanels()) {
    // Panels that are already closed are left alone, so Hide runs only on a real change from shown
    // to hidden.
    if (panel->isActive()) panel->Hide();
  }
  TopBar->setActive(false);
  BottomBar->setActive(false);
}

void MainSceneUiHandler::LoadHome() {
  HideAllPanels();
  show(homeController.get());
  // Of the switches here, only this one brings the top bar back; the other tabs restore just the
  // bottom bar.
  SetTopBar();
  SetBottomBar(Home_Selected);
}

void MainSceneUiHandler::LoadSearch(int categoryId) {
  HideAllPanels();
  // The category is chosen before the panel is displayed. Category 0 additionally opens the
  // keyboard, ready for typing.
  searchController->OnSelectCategory(categoryId);
  searchController->Display();
  if (categoryId == 0) searchController->EnableKeyboard();
}

// Hides nothing: the download panel lies over the current panel and bars, which stay active
// beneath it.
void MainSceneUiHandler::LoadGameDownload(const APIClasses::GetGameDetails_Game& game) {
  gameDownloadController->Display();
  gameDownloadController->SetData(game);
}

void MainSceneUiHandler::LoadRooms(const APIClasses::GetGameDetails_Game& game) {
  HideAllPanels();
  // On the way back `game` can be the very value stored in lastLoadedRoom, so this may assign the
  // record to itself. Calling reset() first would leave `game` dangling.
  lastLoadedRoom = game;
  roomsController->Display();
  roomsController->SetData(game);
}

void MainSceneUiHandler::LoadProfile() {
  HideAllPanels();
  show(profileController.get());
}

void MainSceneUiHandler::LoadEditProfile() {
  HideAllPanels();
  show(editProfileController.get());
}

void MainSceneUiHandler::LoadRefer() {
  HideAllPanels();
  show(referController.get());
  SetBottomBar(Refer_Selected);
}

void MainSceneUiHandler::LoadOffers() {
  HideAllPanels();
  show(offersController.get());
  SetBottomBar(Offer_Selected);
}

// Leaves the offers panel active underneath. OnClickBack relies on that: it finds the offers panel
// and then closes only the terms.
void MainSceneUiHandler::LoadOffersTermsConditions() { show(offersTermsConditionsController.get()); }

void MainSceneUiHandler::LoadWallet() {
  HideAllPanels();
  show(walletController.get());
  SetBottomBar(Wallet_Selected);
}

void MainSceneUiHandler::LoadDeposit() {
  HideAllPanels();
  // Forgets the room list, so back from here leads to the wallet.
  lastLoadedRoom.reset();
  show(depositController.get());
}

void MainSceneUiHandler::LoadTxnHistory() {
  HideAllPanels();
  lastLoadedRoom.reset();
  show(txnHistoryController.get());
}

// Unlike LoadTxnHistory, keeps lastLoadedRoom, so back returns to the room list the history was
// opened from.
void MainSceneUiHandler::LoadGameTxnHistory() {
  HideAllPanels();
  show(txnHistoryController.get());
}

void MainSceneUiHandler::LoadWithdraw() {
  HideAllPanels();
  lastLoadedRoom.reset();
  // With any payout detail missing the player gets the account form in place of the withdrawal.
  show(payoutMissing() ? accountController.get() : withdrawController.get());
}

bool MainSceneUiHandler::payoutMissing() {
  auto blank = [](const std::string& text) {
    // all_of is true for an empty string, so empty counts as blank just like "  ". The unsigned
    // char parameter matters because std::isspace is undefined for negative values, which bytes of
    // UTF-8 text can have as plain char.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
  };
  return blank(LocalVariable::accountHolder) || blank(LocalVariable::accountNumber) || blank(LocalVariable::ifscCode) ||
         blank(LocalVariable::bankName) || blank(LocalVariable::branchName) || blank(LocalVariable::upiId);
}

void MainSceneUiHandler::LoadAccount() {
  HideAllPanels();
  show(accountController.get());
}

void MainSceneUiHandler::LoadInboxList() {
  HideAllPanels();
  show(inboxListController.get());
  SetBottomBar(Inbox_Selected);
}

void MainSceneUiHandler::LoadInboxView() {
  HideAllPanels();
  show(inboxViewController.get());
}

void MainSceneUiHandler::LoadSettings() {
  HideAllPanels();
  show(settingsController.get());
  SetBottomBar(Settings_Selected);
}

void MainSceneUiHandler::LoadPrivacyPolicy() {
  HideAllPanels();
  show(privacyPolicyController.get());
}

void MainSceneUiHandler::LoadTermsConditions() {
  HideAllPanels();
  show(termsConditionsController.get());
}

void MainSceneUiHandler::LoadAboutUs() {
  HideAllPanels();
  show(aboutUsController.get());
}

void MainSceneUiHandler::LoadSupportList() {
  HideAllPanels();
  show(supportListController.get());
}

void MainSceneUiHandler::LoadSupportCreate() {
  HideAllPanels();
  show(supportCreateController.get());
}

// --- buttons and the back key ----------------------------------------------------------

void MainSceneUiHandler::OnClickRefreshBtn() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  // Loads the scene anew instead of only refetching, so a fresh handler goes through Start and all
  // its requests again.
  world().screens().load(kSceneName);
}

void MainSceneUiHandler::OnClickProfileBtn() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  LoadProfile();
}

// The variant for on-screen buttons, with the click sound; the Escape key and the panels' own back
// actions call OnClickBack directly.
void MainSceneUiHandler::_OnClickBack() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  OnClickBack();
}

void MainSceneUiHandler::Update() {
  if (world().keys().getKeyDown(tp::engine::Key::Escape)) OnClickBack();
}

// Tests from the topmost thing down and acts on the first match: a panel holding the key, an open
// dialog, the download panel, the panels one step from home, then the deeper ones. Changing the
// order changes what a single press closes.
void MainSceneUiHandler::OnClickBack() {
  GeneralFX* fx = GeneralFX::instance();
  const std::vector<LobbyPanel*> panels = allPanels();
  if (std::any_of(panels.begin(), panels.end(), [](LobbyPanel* p) { return p->isActive() && p->holdsBackKey(); })) {
    return;
  }
  if (fx != nullptr && fx->isDialogOpen()) return fx->CloseDialog(nullptr);
  // The press is swallowed here: the download panel stays open and nothing beneath it reacts.
  if (active(gameDownloadController.get())) return;
  // Panels whose back target is home. The casts give the braced list a single element type, and
  // active() copes with the null entries of panels that were not added.
  for (const LobbyPanel* panel :
       {static_cast<LobbyPanel*>(searchController.get()), profileController.get(),
        static_cast<LobbyPanel*>(roomsController.get()), referController.get(), offersController.get(),
        walletController.get(), inboxListController.get(), settingsController.get()}) {
    if (!active(panel)) continue;
    if (active(offersTermsConditionsController.get())) offersTermsConditionsController->Hide();
    else LoadHome();
    return;
  }
  // An existing player returns to the profile. During sign-up this does not match, and the block
  // below is skipped as well, so the press ends at the exit dialog.
  if (active(editProfileController.get()) && LocalPlayer::isSignUpDone()) return LoadProfile();
  if (!active(editProfileController.get())) {
    if (active(txnHistoryController.get()) || active(depositController.get()) || active(withdrawController.get())) {
      // Opened from a room list, the history still has lastLoadedRoom and goes back there. Opened
      // from LoadTxnHistory, LoadDeposit or LoadWithdraw it was cleared, so the wallet follows.
      if (lastLoadedRoom) LoadRooms(*lastLoadedRoom);
      else LoadWallet();
      return;
    }
    // Back to the withdrawal, unless its details are missing: it would only show this form again.
    if (active(accountController.get())) return payoutMissing() ? LoadWallet() : LoadWithdraw();
    if (active(inboxViewController.get())) return LoadInboxList();
    if (active(privacyPolicyController.get()) || active(termsConditionsController.get()) ||
        active(aboutUsController.get()) || active(supportListController.get())) {
      return LoadSettings();
    }
    if (active(supportCreateController.get())) return LoadSupportList();
  }
  // Reached from home, from the sign-up form and when no listed panel is active.
  if (fx != nullptr) fx->ShowExitDialog();
}

}  // namespace Velmora
