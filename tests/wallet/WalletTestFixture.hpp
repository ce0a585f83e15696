/*
 * Builds the wallet's real panels on a test canvas and lets tests move between them without a
 * lobby. The fixture first gets past the startup check, then loads a screen whose builder creates
 * the panels and hands them the recording navigation. A panel's request to go elsewhere comes back
 * to that navigation, which notes the call, hides every panel and displays the target. Panel
 * pointers are filled in while the screen loads, so no switch may be made before that.
 */
#pragma once
// The wallet's panels on a screen of their own, driven through a navigation that stands in for
// the lobby's panel switches, against a scripted loopback back end on a virtual clock.

#include "tests/lobby/LobbyTestFixture.hpp"

#include "engine/services/headless/HeadlessWebView.hpp"
#include "lobby/LobbyPanel.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/AccountController.hpp"
#include "wallet/DepositController.hpp"
#include "wallet/PaymentManager.hpp"
#include "wallet/TxnHistoryController.hpp"
#include "wallet/WalletController.hpp"
#include "wallet/WalletNavigation.hpp"
#include "wallet/WalletPanels.hpp"
#include "wallet/WebViewManager.hpp"
#include "wallet/WithdrawController.hpp"

#include <string>
#include <vector>

namespace Velmora::test {

// One panel up at a time, as the lobby keeps them; every switch is recorded.
class PanelSwitches : public WalletNavigation {
 public:
  WalletPanels panels;
  std::vector<std::string> calls;
  // Left empty, lastLoadedRoom returns null and the history covers every game; a test sets it to
  // get one game's history.
  std::optional<APIClasses::GetGameDetails_Game> room;

  // Hiding comes first because the target is itself in the list; displaying it earlier would hide
  // it again.
  void show(LobbyPanel* panel, const char* call) {
    calls.emplace_back(call);
    for (LobbyPanel* each : all()) each->Hide();
    panel->Display();
  }
  std::vector<LobbyPanel*> all() const {
    return {panels.walletController, panels.depositController, panels.withdrawController, panels.accountController,
            panels.txnHistoryController};
  }
  void LoadWallet() override { show(panels.walletController, "LoadWallet"); }
  void LoadDeposit() override { show(panels.depositController, "LoadDeposit"); }
  void LoadTxnHistory() override { show(panels.txnHistoryController, "LoadTxnHistory"); }
  void LoadWithdraw() override {
    // One empty field out of the six sends the player to the account panel instead. The call is
    // still recorded as "LoadWithdraw", so `calls` tells what was asked for, not which panel came
    // up.
    const bool complete = !LocalVariable::accountHolder.empty() && !LocalVariable::accountNumber.empty() &&
                          !LocalVariable::ifscCode.empty() && !LocalVariable::bankName.empty() &&
                          !LocalVariable::branchName.empty() && !LocalVariable::upiId.empty();
    show(complete ? static_cast<LobbyPanel*>(panels.withdrawController) : panels.accountController, "LoadWithdraw");
  }
  void LoadAccount() override { show(panels.accountController, "LoadAccount"); }
  [[nodiscard]] const APIClasses::GetGameDetails_Game* lastLoadedRoom() const override {
    return room ? &*room : nullptr;
  }
};

class WalletTest : public LobbyTest {
 protected:
  WalletTest() {
    LocalPlayer::setUserId("100001");
    LocalPlayer::setAuthToken("token-1");
    tester->registerScreen("WalletScene", [this](tp::engine::World& w) {
      auto& canvas = w.createObject("Canvas");
      canvas.setTag("canvas");
      canvas.transform().stretchToParent();
      switches.panels = WalletPanels::Build(canvas, switches, headless.services(), settings);
    });
    tester->setPlayedClipsSource([this] { return headless.audio.playedClips(); });
    startPastVersionCheck();
    // The session is set again after the startup step, so it is surely in place when the panels
    // are built.
    LocalPlayer::setUserId("100001");
    LocalPlayer::setAuthToken("token-1");
    tester->loadScreen("WalletScene");
    // Startup makes requests of its own; noting their number here lets later counts begin after
    // them.
    baseline = server.requests().size();
  }
  // The open web view is kept in static state that would otherwise carry over into the next test.
  ~WalletTest() override { WebViewManager::reset(); }

  // The balance is the sum of the three parts, so userDetails(500) reports 500 for both balance
  // and cash.
  static std::string userDetails(double cash, double win = 0, double bonus = 0) {
    return R"({"status":true,"isValidSession":true,"message":"","userId":"100001","userName":"Asha","balance":)" +
           std::to_string(cash + win + bonus) + R"(,"cash":)" + std::to_string(cash) + R"(,"win":)" +
           std::to_string(win) + R"(,"bonus":)" + std::to_string(bonus) + "}";
  }

  WalletSettings settings{.paymentPageAddress = "http://127.0.0.1:1/pay?", .supportChatLink = "https://wa.me/911"};
  PanelSwitches switches;
};

}  // namespace Velmora::test
