// Deposits: the amount check, the order, the payment page and its "close" message, and the
// confirmation that alone may show money as added.

#include "tests/wallet/WalletTestFixture.hpp"

#include "api/APIManager.hpp"
#include "wallet/DepositManager.hpp"

namespace Velmora::test {
namespace {

// Both order paths are named once because the tests use the same string to script a reply and to
// look up the recorded requests; the two have to match for the checks to see what was sent.
constexpr const char* kCreateOrder = "/api/Client/Orders/CreateOrder";
constexpr const char* kUpdateOrder = "/api/Client/Orders/UpdateOrder";

// The JSON goes through QueryValue so that its quotes, braces and any percent signs of its own
// arrive as one query value. The "%20" inside a UPI note, for example, has to come out of the
// decoding still written as "%20".
std::string closeLink(const std::string& jsonData) {
  return "tpwebview://close?jsonData=" + APIManager::QueryValue(jsonData);
}

class DepositTest : public WalletTest {
 protected:
  // The name is stored before the panel comes up because it ends up in the payment page's address
  // as "CustomerName=Asha%20Rao".
  DepositTest() {
    LocalPlayer::setName("Asha Rao");
    switches.LoadDeposit();
  }
  // The field starts out holding "0", so it is emptied first and the result does not depend on
  // what was there. A failed ASSERT here leaves only this helper; the calling test carries on.
  void deposit(const std::string& amount) {
    tester->object("Canvas/Deposit/Content/Amount").getComponent<tp::engine::InputField>()->setText("");
    tester->type("Canvas/Deposit/Content/Amount", amount);
    ASSERT_TRUE(tester->tap("Canvas/Deposit/Content/DepositBtn"));
  }
  // Deposits 500 and answers the order with id 123456789; the page is then open.
  tp::engine::HeadlessWebView& openPage() {
    // The reply is scripted before the tap, since the tap is what sends the order.
    server.on("POST", kCreateOrder).reply(200, R"({"status":true,"isValidSession":true,"orderId":123456789})");
    deposit("500");
    // This helper returns a reference, and the fatal ASSERT macros work only in functions
    // returning void, hence EXPECT. The one request awaited here is used up, so a test's next
    // answered() counts from after the order.
    EXPECT_TRUE(answered(1));
    tp::engine::HeadlessWebView* view = headless.webViews.lastView();
    EXPECT_NE(view, nullptr);
    return *view;
  }
};

// ReadAmount reports every refused text as 0, which is why a typed "0" and "abc" end in the same
// dialog. Calling Deposit directly checks the manager's own guard, without help from the input
// field.
TEST_F(DepositTest, AmountsThatAreNotAWholeNumberAboveZeroAreRefusedWithoutARequest) {
  server.on("POST", kCreateOrder).never();
  for (const char* amount : {"0", "-5", "", "abc"}) {
    SCOPED_TRACE(amount);
    EXPECT_EQ(PaymentManager::ReadAmount(amount), 0);
    PaymentManager::instance()->Deposit(amount);
    tester->frames(2);
    EXPECT_EQ(topDialog(), "Invalid Amount.");
    // Each round closes its dialog; otherwise the next amount could pass on the message left by
    // the one before.
    closeDialog();
  }
  EXPECT_EQ(server.on("POST", kCreateOrder).hits(), 0);
}

TEST_F(DepositTest, TheOrderOpensThePaymentPageFullScreenWithItsQuery) {
  EXPECT_EQ(tester->text("Canvas/Deposit/Content/Amount"), "0");
  tp::engine::HeadlessWebView& view = openPage();
  // The same amount takes two forms: the order's JSON body carries 500.0, while the page address
  // below carries a plain 500.
  EXPECT_EQ(server.requestsTo("POST", kCreateOrder).at(0).body, R"({"userId":"100001","amount":500.0})");
  // No mobile number is stored by this test, so MobileNo is the bare "91"; a stored number
  // replaces it whole, as a later test shows.
  EXPECT_EQ(view.url(), "http://127.0.0.1:1/pay?OrderNo=123456789&TotalAmount=500&CustomerName=Asha%20Rao&MobileNo=91");
  EXPECT_EQ(view.frame(), (tp::engine::WebViewFrame{0, 0, 1080, 1920}));
  EXPECT_TRUE(view.isVisible());
  EXPECT_FALSE(view.shownAnimated());
  EXPECT_TRUE(switches.panels.depositController->holdsBackKey());

  view.postMessage("tpwebview://loaded?x=1");  // only "close" counts
  EXPECT_EQ(headless.webViews.lastView(), &view);
  EXPECT_TRUE(headless.urlOpener.opened().empty());
}

// The link, the confirming PUT and the dialog must each happen once although the page posts its
// close twice. Both replies are scripted before the first close, because that message sets the
// whole chain going.
TEST_F(DepositTest, ConfirmedPaymentOpensTheUpiAppOnceAndShowsTheFreshBalanceOnce) {
  tp::engine::HeadlessWebView& view = openPage();
  server.on("PUT", kUpdateOrder)
      .reply(200, R"({"status":true,"isValidSession":true,"message":"Transaction Successfull."})");
  server.on("GET", kUserDetailsPath).reply(200, userDetails(500));
  const std::string close =
      closeLink(R"({"UPIString":"pa~merchant@upi`pn~Merchant`am~500.00`cu~INR`tn~Order%20123456789"})");
  view.postMessage(close);
  view.postMessage(close);  // a page that sends its close twice before the view goes
  // The view is gone after this frame, so `view` is not used beyond it.
  tester->frames(1);
  EXPECT_EQ(headless.webViews.lastView(), nullptr);
  EXPECT_FALSE(switches.panels.depositController->holdsBackKey());
  ASSERT_EQ(headless.urlOpener.opened().size(), 1u);
  EXPECT_EQ(headless.urlOpener.opened()[0],
            "upi://pay?pa=merchant@upi&pn=Merchant&am=500.00&cu=INR&tn=Order%20123456789");

  ASSERT_TRUE(answered(2));  // the order's confirmation, then the wallet amounts
  EXPECT_EQ(server.requestsTo("PUT", kUpdateOrder).size(), 1u);
  // The order id is sent twice, as a number in orderId and as text in txnId, and paymentId stays
  // empty.
  EXPECT_EQ(server.requestsTo("PUT", kUpdateOrder).at(0).body,
            R"({"orderId":123456789,"txnId":"123456789","paymentId":""})");
  EXPECT_EQ(topDialog(), "Transaction Successfull.");
  // The 500.00 comes from the user details fetched after the confirmation, not from adding the
  // deposit on the client.
  EXPECT_EQ(tester->text("Canvas/Deposit/Content/Balance"), "500.00");
  EXPECT_EQ(dialogs().size(), 1u);
  EXPECT_FALSE(PaymentManager::instance()->isBusy());
}

// "cancelled" is not JSON and holds no UPI string, so no app is opened. The order is still put to
// the back end, whose refusal supplies the dialog; wallet amounts are not fetched after a refusal,
// so the single answer awaited is the PUT's.
TEST_F(DepositTest, APageClosedUnpaidShowsTheBackEndsRefusalAndNoMoney) {
  tp::engine::HeadlessWebView& view = openPage();
  server.on("PUT", kUpdateOrder)
      .reply(200, R"({"status":false,"isValidSession":true,"message":"This order was not paid."})");
  server.on("GET", kUserDetailsPath).never();
  view.postMessage("tpwebview://close?jsonData=cancelled");
  tester->frames(1);
  EXPECT_EQ(headless.webViews.lastView(), nullptr);
  EXPECT_TRUE(headless.urlOpener.opened().empty());
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(topDialog(), "This order was not paid.");
  EXPECT_EQ(server.on("GET", kUserDetailsPath).hits(), 0);
  EXPECT_EQ(tester->text("Canvas/Deposit/Content/Balance"), "0.00");
}

// An order id of 0 counts as no order even with status true and brings the client's own message,
// while status false shows the back end's text. The amount 5 passes the client's check, which only
// asks for more than zero; the minimum is the back end's rule.
TEST_F(DepositTest, AnOrderWithoutIdOrARefusalShowsItsMessageAndNoPage) {
  server.on("POST", kCreateOrder).reply(200, R"({"status":true,"isValidSession":true,"orderId":0})");
  deposit("100");
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(topDialog(), "Something went wrong!!!\nCannot create your order. Please try again later.");
  EXPECT_EQ(headless.webViews.createdCount(), 0);
  closeDialog();

  // Scripting the same route again replaces the earlier reply, so the second deposit meets the
  // refusal.
  server.on("POST", kCreateOrder)
      .reply(200, R"({"status":false,"isValidSession":true,"message":"Minimum deposit is ₹10.00."})");
  deposit("5");
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(topDialog(), "Minimum deposit is ₹10.00.");
  EXPECT_EQ(headless.webViews.createdCount(), 0);
  EXPECT_FALSE(PaymentManager::instance()->isBusy());
}

// InitPayment is called directly, without an order. The second call keeps the same view object and
// loads the new address into it, so `first` stays usable and shows order 43 instead of 42.
TEST_F(DepositTest, AStoredMobileGoesIntoThePageAddressAndAnOpenViewIsReused) {
  LocalPlayer::setMobile("919876543210");
  WebViewManager::InitPayment(42, 10);
  tp::engine::WebView* first = WebViewManager::lastWebView();
  WebViewManager::InitPayment(43, 20);
  EXPECT_EQ(WebViewManager::lastWebView(), first);
  EXPECT_EQ(headless.webViews.createdCount(), 1);
  EXPECT_EQ(first->url(),
            "http://127.0.0.1:1/pay?OrderNo=43&TotalAmount=20&CustomerName=Asha%20Rao&MobileNo=919876543210");
}

// The box gets only a canvas, the services and the page address, with no navigation or lobby
// panels. Its paths differ from the wallet panel's, so the deposit helper cannot be used here.
TEST_F(DepositTest, TheTableBoxDepositsWithoutTheLobbyOrAButtonSound) {
  tester->registerScreen("TableScene", [this](tp::engine::World& w) {
    auto& canvas = w.createObject("Canvas");
    canvas.setTag("canvas");
    canvas.transform().stretchToParent();
    DepositManager::Add(canvas, headless.services(), "http://127.0.0.1:1/pay?").Display();
  });
  tester->loadScreen("TableScene");
  tester->frames(1);
  EXPECT_EQ(tester->text("Canvas/DepositBox/Content/AmountInput"), "0");
  server.on("POST", kCreateOrder).reply(200, R"({"status":true,"isValidSession":true,"orderId":777})");
  tester->object("Canvas/DepositBox/Content/AmountInput").getComponent<tp::engine::InputField>()->setText("");
  tester->type("Canvas/DepositBox/Content/AmountInput", "250");
  // Clips may have been played before this point, so the silent tap is shown by an unchanged count
  // and not by an empty list.
  const auto clipsBefore = headless.audio.playedClips().size();
  ASSERT_TRUE(tester->tap("Canvas/DepositBox/Content/DepositBtn"));
  EXPECT_EQ(headless.audio.playedClips().size(), clipsBefore);
  ASSERT_TRUE(answered(1));
  ASSERT_NE(headless.webViews.lastView(), nullptr);
  EXPECT_NE(headless.webViews.lastView()->url().find("OrderNo=777&TotalAmount=250"), std::string::npos);
}

}  // namespace
}  // namespace Velmora::test
