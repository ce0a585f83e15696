#pragma once
// The real lobby with the wallet and player service panels, against a scripted loopback back
// end on the virtual clock; rounds through every panel for the leak test and its benchmark.

#include "tests/lobby/MainSceneTestFixture.hpp"

#include "services/MainScenePanels.hpp"
#include "wallet/WebViewManager.hpp"

namespace Velmora::test {

class LobbyPanelsTest : public MainSceneTest {
 protected:
  LobbyPanelsTest() {
    lobbyConfig.panels = {MainScenePanels(
        headless.services(),
        WalletSettings{.paymentPageAddress = "http://127.0.0.1:1/pay?", .supportChatLink = "https://wa.me/911"},
        ServicesSettings{.siteAddress = "https://example.test/"})};
  }
  ~LobbyPanelsTest() override { WebViewManager::reset(); }

  // Answers for every fetch the panels make when they show.
  void scriptEveryFetch() {
    server.on("GET", "/api/Client/Stats/GetStats").reply(200, okAnswer(R"("data":[{"gameId":0,"gamesPlayed":3}])"));
    server.on("GET", "/api/Client/Offer/GetOfferDetails")
        .reply(200, okAnswer(R"("BonusRooms":[{"id":1,"name":"Points","bonus":[{"id":1,"gamesPlayed":5,"reward":5}]}],)"
                             R"("PrizeRooms":[],"Winners":[{"userName":"A","reward":"5"}])"));
    server.on("GET", "/api/Client/Queries/GetQueries")
        .reply(200, okAnswer(R"("data":[{"id":1,"title":"Q","status":"Pending"}])"));
    server.on("GET", "/api/Client/Transactions/GetTransactionDetails")
        .reply(200, okAnswer(R"("data":[{"id":1,"createTime":"2026-12-24 10:00:00","txnType":"credit","amount":5}])"));
    server.on("GET", kMessagesPath)
        .reply(200, okAnswer(R"("unreadMessages":1,"data":[{"id":1,"title":"Hi","isNew":true}])"));
  }

  // Frames until no request is in flight and no indicator is up.
  bool settle() {
    tester->frames(1);
    return tp::test::framesUntil(
        [&] { return headless.http.activeCount() == 0 && !GeneralFX::instance()->isLoadingOpen(); }, *tester,
        headless.http);
  }

  // One round through every wallet and service panel by the lobby's switches, each showing
  // waited out, ending on home.
  bool cycleEveryPanel() {
    MainSceneUiHandler& lobby = ui();
    using Switch = void (MainSceneUiHandler::*)();
    static constexpr Switch kInTurn[] = {
        &MainSceneUiHandler::LoadWallet,          &MainSceneUiHandler::LoadDeposit,
        &MainSceneUiHandler::LoadWithdraw,        &MainSceneUiHandler::LoadTxnHistory,
        &MainSceneUiHandler::LoadInboxList,       &MainSceneUiHandler::LoadSupportList,
        &MainSceneUiHandler::LoadSupportCreate,   &MainSceneUiHandler::LoadProfile,
        &MainSceneUiHandler::LoadEditProfile,     &MainSceneUiHandler::LoadRefer,
        &MainSceneUiHandler::LoadOffers,          &MainSceneUiHandler::LoadSettings,
        &MainSceneUiHandler::LoadAboutUs,         &MainSceneUiHandler::LoadPrivacyPolicy,
        &MainSceneUiHandler::LoadTermsConditions, &MainSceneUiHandler::LoadHome};
    for (Switch load : kInTurn) {
      (lobby.*load)();
      if (!settle()) return false;
    }
    tester->frames(2);  // objects destroyed this frame go at its end
    return true;
  }

  // Every object of the world.
  [[nodiscard]] std::size_t objectCount() { return tester->world().objectCount(); }
};

}  // namespace Velmora::test
