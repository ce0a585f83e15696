// A deposit whose payment page opens in the system browser (the desktop's web view), against
// the real tp-backend and its payment simulator. The browser stands in as a recorder of the
// addresses it was asked to open; the test plays the person in the browser by completing the
// simulator page over HTTP. The page cannot post its "close" message, so the client must notice
// the order's state by itself while the page is open.

#include "tests/api/ApiTestFixture.hpp"
#include "tests/backend/BackendProcess.hpp"
#include "tests/backend/HttpTestClient.hpp"
#include "tests/services/OtpSignIn.hpp"
#include "tests/support/HeldClockWait.hpp"

#include "app/GeneralFX.hpp"
#include "engine/services/desktop/DesktopWebViews.hpp"
#include "engine/services/headless/HeadlessServices.hpp"
#include "engine/services/loop/ServicesFrameHook.hpp"
#include "engine/ui/Text.hpp"
#include "wallet/PaymentManager.hpp"
#include "wallet/WebViewManager.hpp"

namespace Velmora::test {
namespace {

using tp::backend::test::BackendProcess;
using tp::backend::test::HttpReply;
using tp::backend::test::HttpTestClient;

class BrowserPaymentE2eTest : public ::testing::Test {
 protected:
  BrowserPaymentE2eTest() {
    APIStatus::reset();
    LocalVariable::reset();
    LocalPlayer::reset();
    signIn();
    auto& holder = tester.world().createObject("Services");
    holder.markPersistent();
    holder.addComponent<GeneralFX>(services);
    holder.addComponent<APIManager>(headless.http, headless.network, host,
                                    "http://127.0.0.1:" + std::to_string(backend.port()));
    tester.registerScreen("WalletScene", [this](tp::engine::World& w) {
      auto& canvas = w.createObject("Canvas");
      canvas.setTag("canvas");
      canvas.transform().stretchToParent();
      payments =
          &canvas.addChild("PaymentManager")
               .addComponent<PaymentManager>(services, "http://127.0.0.1:" + std::to_string(backend.port()) + "/pay?");
    });
    tester.loadScreen("WalletScene");
  }
  ~BrowserPaymentE2eTest() override {
    WebViewManager::reset();
    LocalPlayer::reset();
    LocalVariable::reset();
    APIStatus::reset();
  }

  // A player signed in with a mobile number (guests cannot deposit), as the login screen
  // leaves the session.
  void signIn() {
    const OtpSignIn in = signInByOtp(backend, kTestMobile);
    ASSERT_FALSE(in.token.empty()) << backend.log();
    LocalPlayer::setUserId(in.userId);
    LocalPlayer::setAuthToken(in.token);
    LocalPlayer::setMobile(kTestMobile);
    LocalPlayer::setName("Meera");
    LocalPlayer::setIsLoggedIn(true);
  }

  // Frames until `done`, with up to `seconds` of virtual time passing in 400 even steps; the
  // clock stands still while a request to the back end is on its way.
  bool runUntil(const std::function<bool()>& done, double seconds) {
    return tp::test::pollWithClockHeld(done, {.http = headless.http,
                                              .step = [&] { tester.advance(seconds / 400); },
                                              .hold = [&] { tester.world().loop().runFrame(); },
                                              .maxSteps = 400,
                                              .realSeconds = 30.0});
  }

  // The simulator page of the address the browser opened, and one of its buttons pressed.
  HttpReply pressOnPage(const std::string& action) {
    const std::string& opened = browser.opened().back();
    const std::string target = opened.substr(opened.find("/pay?"));
    HttpTestClient page(backend.port());
    const HttpReply shown = page.request("GET", target, "", {}, "");
    const auto at = shown.body.find("name=\"nonce\" value=\"");
    EXPECT_NE(at, std::string::npos) << shown.body;
    if (at == std::string::npos) return shown;
    return page.request(
        "POST", action,
        "OrderNo=" + std::to_string(LocalVariable::orderId) + "&nonce=" + shown.body.substr(at + 20, 32), {},
        "application/x-www-form-urlencoded");
  }

  std::string topDialog() {
    tp::engine::GameObject* canvas = tester.world().find("Canvas");
    for (std::size_t i = canvas != nullptr ? canvas->childCount() : 0; i-- > 0;) {
      tp::engine::GameObject& child = canvas->child(i);
      if (child.name() != "DialogBox" || child.destroyPending()) continue;
      const tp::engine::GameObject* message = child.find("Box/Message");
      const auto* text = message != nullptr ? message->getComponent<tp::engine::Text>() : nullptr;
      return text != nullptr ? text->text : "<no text>";
    }
    return "<none>";
  }

  tp::test::TempFolder folder;
  BackendProcess backend{folder.path()};
  tp::engine::ScreenTester tester;
  tp::engine::HeadlessServices headless{[this] { return tester.clock().now(); }};
  tp::engine::HeadlessUrlOpener browser;  // the system browser, as the desktop opens it
  tp::engine::DesktopWebViews webViews{browser};
  tp::engine::Services services{{headless.keyValueStore, headless.http, headless.network, headless.audio,
                                 headless.vibration, headless.orientation, headless.urlOpener, headless.clipboard,
                                 headless.shareSheet, headless.imagePicker, webViews, headless.installer,
                                 headless.video, headless.tamperReports}};
  tp::engine::ServicesFrameHook frameHook{tester.world().loop(), services};
  RecordingHost host;
  PaymentManager* payments = nullptr;
};

TEST_F(BrowserPaymentE2eTest, APaymentMadeInTheBrowserIsNoticedAndCreditedOnce) {
  payments->Deposit("250");
  ASSERT_TRUE(runUntil([&] { return !browser.opened().empty(); }, 1.0)) << backend.log();
  EXPECT_NE(browser.opened().back().find("OrderNo=" + std::to_string(LocalVariable::orderId)), std::string::npos);
  // Unpaid, the page stays open however long the player takes.
  EXPECT_FALSE(
      runUntil([&] { return WebViewManager::lastWebView() == nullptr; }, 4 * PaymentManager::kOrderPollSeconds));
  EXPECT_EQ(topDialog(), "<none>");
  EXPECT_TRUE(payments->isBusy());

  ASSERT_EQ(pressOnPage("/pay/confirm").status, 200);
  ASSERT_TRUE(runUntil([&] { return topDialog() == PaymentManager::kTransactionSuccessful; },
                       3 * PaymentManager::kOrderPollSeconds))
      << topDialog() << "\n"
      << backend.log();
  EXPECT_EQ(WebViewManager::lastWebView(), nullptr);
  EXPECT_DOUBLE_EQ(LocalPlayer::cash(), 250.0);
  EXPECT_FALSE(payments->isBusy());
  // Nothing more happens: the watch ended with the page.
  EXPECT_FALSE(runUntil([&] { return LocalPlayer::cash() != 250.0; }, 4 * PaymentManager::kOrderPollSeconds));
  EXPECT_EQ(browser.opened().size(), 1u);  // and no payment app link: a desktop has none
}

TEST_F(BrowserPaymentE2eTest, APageCancelledInTheBrowserEndsTheDepositWithTheBackEndsRefusal) {
  payments->Deposit("100");
  ASSERT_TRUE(runUntil([&] { return !browser.opened().empty(); }, 1.0)) << backend.log();
  ASSERT_EQ(pressOnPage("/pay/cancel").status, 200);
  ASSERT_TRUE(
      runUntil([&] { return topDialog() == PaymentManager::kOrderNotPaid; }, 3 * PaymentManager::kOrderPollSeconds))
      << topDialog();
  EXPECT_EQ(WebViewManager::lastWebView(), nullptr);
  EXPECT_DOUBLE_EQ(LocalPlayer::cash(), 0.0);
  EXPECT_FALSE(payments->isBusy());
}

TEST_F(BrowserPaymentE2eTest, ANewDepositReplacesAPageLeftOpenInTheBrowser) {
  payments->Deposit("100");
  ASSERT_TRUE(runUntil([&] { return !browser.opened().empty(); }, 1.0)) << backend.log();
  const int abandoned = LocalVariable::orderId;
  payments->Deposit("300");
  ASSERT_TRUE(runUntil([&] { return browser.opened().size() == 2; }, 1.0)) << backend.log();
  EXPECT_NE(LocalVariable::orderId, abandoned);
  EXPECT_EQ(WebViewManager::openPageOrderId(), LocalVariable::orderId);
  ASSERT_EQ(pressOnPage("/pay/confirm").status, 200);
  ASSERT_TRUE(runUntil([&] { return topDialog() == PaymentManager::kTransactionSuccessful; },
                       3 * PaymentManager::kOrderPollSeconds))
      << topDialog();
  EXPECT_DOUBLE_EQ(LocalPlayer::cash(), 300.0);
}

// With no browser to open the page the player hears so at once instead of waiting on an order
// no one can pay, and the next deposit starts afresh.
TEST_F(BrowserPaymentE2eTest, APageNoBrowserCouldOpenEndsTheDepositWithAMessage) {
  browser.setFails(true);
  payments->Deposit("100");
  ASSERT_TRUE(runUntil([&] { return topDialog() == PaymentManager::kPageNotShown; }, 1.0)) << topDialog() << "\n"
                                                                                           << backend.log();
  EXPECT_EQ(WebViewManager::lastWebView(), nullptr);
  EXPECT_FALSE(payments->isBusy());

  browser.setFails(false);
  payments->Deposit("200");
  ASSERT_TRUE(runUntil([&] { return browser.opened().size() == 2; }, 1.0)) << backend.log();
  EXPECT_TRUE(payments->isBusy());
}

}  // namespace
}  // namespace Velmora::test
