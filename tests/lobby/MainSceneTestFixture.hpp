#pragma once
// The lobby opened by a signed-in player against the catalogue fixture, with plain stand-in
// panels for the wallet and player-service panels the back key and switches lead to.

#include "tests/lobby/CatalogueFixture.hpp"
#include "tests/lobby/LobbyTestFixture.hpp"

#include "lobby/LobbyPanelFrame.hpp"
#include "lobby/MainSceneUiHandler.hpp"

namespace Velmora::test {

// A panel with nothing on it, standing in for another folder's.
class StandInPanel final : public LobbyPanel {};

inline std::string userDetails(const std::string& address, double balance) {
  return okAnswer(R"("userName":"Asha","address":")" + address + R"(","emailId":"asha@example.com","balance":)" +
                  std::to_string(balance));
}

class MainSceneTest : public LobbyTest {
 protected:
  MainSceneTest() {
    config.games = catalogueArt();
    config.avatars = {"avatar_0", "avatar_1", "avatar_2"};
    headless.keyValueStore.setString("_isLoggedIn", "True");
    headless.keyValueStore.setString("_userId", "100001");
    headless.keyValueStore.setString("_authToken", "tok-lobby");
    headless.keyValueStore.flush();
    server.on("GET", kUserDetailsPath).reply(200, userDetails("12 Park Road", 50));
    server.on("GET", kMessagesPath).reply(200, okAnswer(R"("unreadMessages":3,"data":[])"));
    server.on("GET", kGameDetailsPath).reply(200, catalogueAnswer());
    lobbyConfig.howToPlayUrl = "http://127.0.0.1/how-to-play.mp4";
    lobbyConfig.panels.push_back([](MainSceneUiHandler& ui, tp::engine::GameObject& panels, tp::engine::GameObject&) {
      ui.profileController = &AddLobbyPanel<StandInPanel>(panels, "Profile", "Profile");
      ui.editProfileController = &AddLobbyPanel<StandInPanel>(panels, "EditProfile", "Edit Profile");
      ui.walletController = &AddLobbyPanel<StandInPanel>(panels, "Wallet", "Wallet");
      ui.depositController = &AddLobbyPanel<StandInPanel>(panels, "Deposit", "Deposit");
      ui.txnHistoryController = &AddLobbyPanel<StandInPanel>(panels, "TxnHistory", "History");
    });
  }

  // Opens the lobby and waits for its opening fetches.
  void openLobby() {
    startPastVersionCheck();
    ASSERT_EQ(activeScreen(), "MainScene");
    ASSERT_TRUE(awaitRoute("GET", kGameDetailsPath, 1));
    tester->frames(2);
  }

  MainSceneUiHandler& ui() { return *MainSceneUiHandler::instance(); }
  bool panelActive(const char* name) { return tester->isActive(std::string("Canvas/Panels/") + name); }
  static constexpr const char* kHomeRows = "Canvas/Panels/Home/Content/Rows/CategoryRow_Parent";
};

}  // namespace Velmora::test
