// The wallet panel, withdrawals, and the bank details with their passbook picture.

#include "api/APIManager.hpp"
#include "tests/support/TempFolder.hpp"
#include "tests/wallet/WalletTestFixture.hpp"

#include <fstream>

namespace Velmora::test {
namespace {

constexpr const char* kCreateWithdrawal = "/api/Client/Withdrawals/CreateWithdrawal";
constexpr const char* kUpdateAccount = "/api/Client/GameUsers/UpdateUserAccountDetails";

// A fragment without outer braces: it starts at a key and ends at a value, so a test puts an
// opening object with a trailing comma before it and a closing brace after it.
constexpr const char* kPayoutDetails =
    R"("accountHolder":"Asha Rao","accountNumber":"123456789012","ifscCode":"SBIN0001234","bankName":"SBI",)"
    R"("branchName":"Pune","upiId":"asha@upi")";

TEST_F(WalletTest, TheWalletShowsTheStoredAmountsThenTheBackEndsAndLeadsToItsPanels) {
  LocalPlayer::setCash(1);
  LocalPlayer::setBalance(1);
  server.on("GET", kUserDetailsPath).reply(200, userDetails(1200.5, 300, 25));
  switches.LoadWallet();
  // Read straight after LoadWallet, before the fetch has been waited for, so it proves that the
  // panel does not wait for the back end to show amounts.
  EXPECT_EQ(tester->text("Canvas/Wallet/Content/CashBalance"), "1.00");
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(tester->text("Canvas/Wallet/Content/Balance"), "1,525.50");
  EXPECT_EQ(tester->text("Canvas/Wallet/Content/CashBalance"), "1,200.50");
  EXPECT_EQ(tester->text("Canvas/Wallet/Content/WinBalance"), "300.00");
  EXPECT_EQ(tester->text("Canvas/Wallet/Content/BonusBalance"), "25.00");

  server.on("GET", "/api/Client/Transactions/GetTransactionDetails").never();
  for (const char* button : {"DepositBtn", "WithdrawBtn", "TxnHistoryBtn"}) {
    // Each tap leaves the wallet for another panel, so every round opens the wallet again and
    // waits for its new fetch.
    switches.LoadWallet();
    ASSERT_TRUE(answered(1));  // the indicator of the amounts' fetch holds the taps till then
    ASSERT_TRUE(tester->tap(std::string("Canvas/Wallet/Content/") + button)) << button;
  }
  // Calls made by the test itself are recorded too: one LoadWallet from the start, then a pair for
  // each of the three buttons, seven entries in all.
  EXPECT_EQ(switches.calls, (std::vector<std::string>{"LoadWallet", "LoadWallet", "LoadDeposit", "LoadWallet",
                                                      "LoadWithdraw", "LoadWallet", "LoadTxnHistory"}));
  EXPECT_TRUE(switches.panels.txnHistoryController->isActive());
}

// All six payout details are stored before LoadWithdraw runs, because without them the bank
// details open instead, which is what AccountTest relies on.
class WithdrawTest : public WalletTest {
 protected:
  WithdrawTest() {
    LocalVariable::accountHolder = "Asha Rao";
    LocalVariable::accountNumber = "1234";
    LocalVariable::ifscCode = "SBIN0001234";
    LocalVariable::bankName = "SBI";
    LocalVariable::branchName = "Pune";
    LocalVariable::upiId = "asha@upi";
    switches.LoadWithdraw();
  }
  // The ASSERT inside ends only this helper, not the calling test. A missed tap is therefore
  // recorded as a failure while the test's later expectations still run.
  void withdraw(const std::string& amount) {
    setInput("Canvas/Withdraw/Content/AmountText", amount);
    ASSERT_TRUE(tester->tap("Canvas/Withdraw/Content/WithdrawBtn"));
  }
};

TEST_F(WithdrawTest, AmountsNotAboveZeroAreRefusedWithoutARequest) {
  ASSERT_TRUE(switches.panels.withdrawController->isActive());
  server.on("POST", kCreateWithdrawal).never();
  // Zero, a negative number, an empty field and a word all get the same message. Each dialog is
  // closed before the next round, so topDialog() can't pass on the message of the round before.
  for (const char* amount : {"0", "-1", "", "ten"}) {
    SCOPED_TRACE(amount);
    withdraw(amount);
    tester->frames(1);
    EXPECT_EQ(topDialog(), "Invalid Amount Entered.");
    closeDialog();
  }
  EXPECT_EQ(server.on("POST", kCreateWithdrawal).hits(), 0);
}

// Covers the order after a success: the message is shown over the withdrawal panel, and only
// closing it leads to the wallet, which fetches the amounts again.
TEST_F(WithdrawTest, ASavedRequestSendsTheAmountAndLeadsBackToTheWallet) {
  server.on("POST", kCreateWithdrawal)
      .reply(200, R"({"status":true,"isValidSession":true,"message":"Request saved successfully."})");
  withdraw("150.5");
  ASSERT_TRUE(answered(1));
  // The body is compared as text, so key order and number format count: the amount is a bare
  // number, not a string. The upiId goes out empty although "asha@upi" is stored.
  EXPECT_EQ(server.requestsTo("POST", kCreateWithdrawal).at(0).body,
            R"({"userId":"100001","upiId":"","amount":150.5})");
  EXPECT_EQ(topDialog(), "Request saved successfully.");
  EXPECT_TRUE(switches.panels.withdrawController->isActive());
  // This answer has to be in place before closeDialog(), since closing opens the wallet and that
  // starts the fetch.
  server.on("GET", kUserDetailsPath).reply(200, userDetails(0, 149.5));  // 150.5 of 300 now held
  closeDialog();
  EXPECT_TRUE(switches.panels.walletController->isActive());
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(tester->text("Canvas/Wallet/Content/WinBalance"), "149.50");
}

// The refusal comes with HTTP 200 and "status":false, so the panel has to judge by the body and
// not by the HTTP code. The typed 5000 stays for the player to correct.
TEST_F(WithdrawTest, TheBackEndsRefusalIsShownAndTheAmountStays) {
  server.on("POST", kCreateWithdrawal)
      .reply(
          200,
          R"({"status":false,"isValidSession":true,"message":"Insufficient withdrawable balance. You can withdraw up to ₹300.00."})");
  withdraw("5000");
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(topDialog(), "Insufficient withdrawable balance. You can withdraw up to ₹300.00.");
  EXPECT_EQ(tester->text("Canvas/Withdraw/Content/AmountText"), "5000");
  EXPECT_TRUE(switches.panels.withdrawController->isActive());
}

// Four sends in a row, read back by index. The first gets a 502, which leaves its outcome unknown,
// so the second must carry the same key. The second is answered with a refusal, which still counts
// as an answer, so the third gets a new key although its amount is again 150. The fourth changes
// the amount as well.
TEST_F(WithdrawTest, ARequestWhoseAnswerWasLostIsRepeatedUnderTheSameKeyAndAnAnswerEndsIt) {
  // A request without the header yields "" here, while at() throws if fewer requests were recorded
  // than the index needs.
  const auto keyOf = [this](std::size_t index) {
    return server.requestsTo("POST", kCreateWithdrawal).at(index).header("Idempotency-Key").value_or("");
  };
  server.on("POST", kCreateWithdrawal).reply(502);
  withdraw("150");
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(topDialog(), APIManager::kRequestError);
  closeDialog();
  server.on("POST", kCreateWithdrawal)
      .reply(200, R"({"status":false,"isValidSession":true,"message":"Minimum withdrawal is ₹100.00."})");
  withdraw("150");
  ASSERT_TRUE(answered(1));
  closeDialog();
  withdraw("150");
  ASSERT_TRUE(answered(1));
  closeDialog();
  withdraw("200");
  ASSERT_TRUE(answered(1));
  // The length check also gives the next comparison its worth: two missing headers would both read
  // as "" and compare equal.
  EXPECT_EQ(keyOf(0).size(), 32u);
  EXPECT_EQ(keyOf(1), keyOf(0));  // the lost one, asked again
  EXPECT_NE(keyOf(2), keyOf(1));  // its answer was read: a new request
  EXPECT_NE(keyOf(3), keyOf(2));
}

TEST_F(WithdrawTest, SupportChatAndBankDetailsButtons) {
  ASSERT_TRUE(tester->tap("Canvas/Withdraw/Content/WhatsappBtn"));
  EXPECT_EQ(headless.urlOpener.opened(), (std::vector<std::string>{"https://wa.me/911"}));
  EXPECT_EQ(topDialog(), "<none>");
  // The opener fails from here on, so the same button takes the other path. The expectation before
  // it shows that a successful opening raises no dialog.
  headless.urlOpener.setFails(true);  // no app to open the chat with: the player is told
  ASSERT_TRUE(tester->tap("Canvas/Withdraw/Content/WhatsappBtn"));
  EXPECT_EQ(topDialog(), WithdrawController::kChatNotOpened);
  tester->advance(1.0);  // the dialog's opening animation
  closeDialog();
  ASSERT_TRUE(tester->tap("Canvas/Withdraw/Content/UpdateAccountBtn"));
  EXPECT_TRUE(switches.panels.accountController->isActive());
}

class AccountTest : public WalletTest {
 protected:
  AccountTest() { switches.LoadWithdraw(); }  // no payout details yet: the bank details open

  // Writes `head` and pads it with zero bytes to exactly `size`, or cuts it if it is longer. The
  // stream is closed as the function returns, so the whole file is on disk before a caller uses
  // the path.
  std::string writeFile(const std::string& name, const std::string& head, std::size_t size) {
    const std::string path = (folder.path() / name).string();
    std::ofstream out(path, std::ios::binary);
    std::string bytes = head;
    bytes.resize(size, '\0');
    out << bytes;
    return path;
  }
  // Only the eight signature bytes are real and the rest is zeros. That is enough because
  // CheckPhoto looks at the signature and the size and never decodes the picture.
  std::string png(const std::string& name, std::size_t size = 64) {
    return writeFile(name, std::string("\x89PNG\r\n\x1a\n", 8), size);
  }
  // The tap has to come first: it makes the pick request that choose() then answers with the path,
  // as the gallery would.
  void pick(const std::string& path) {
    ASSERT_TRUE(tester->tap("Canvas/Account/Content/GalleryBtn"));
    ASSERT_TRUE(headless.imagePicker.choose(path));
    tester->frames(1);
  }
  // Values are matched to fields by position, so they must follow the order of this array and
  // number at most six. With fewer, the remaining fields keep their text.
  void fill(const std::vector<std::string>& values) {
    const char* fields[] = {"AccountHolder", "AccountNumber", "IFSC", "BankName", "BranchName", "UpiId"};
    for (std::size_t i = 0; i < values.size(); ++i) {
      setInput(std::string("Canvas/Account/Content/") + fields[i], values[i]);
    }
  }

  tp::test::TempFolder folder;
};

// Each round starts from the full set and blanks one field, so the message can come only from that
// field. No picture is chosen at any point, which lets the last save, with all six filled, reach
// the photo message and shows that this check comes last.
TEST_F(AccountTest, EachMissingDetailIsNamedInFormOrder) {
  ASSERT_TRUE(switches.panels.accountController->isActive());
  server.on("POST", kUpdateAccount).never();
  const std::vector<std::string> full = {"Asha Rao", "123456789012", "SBIN0001234", "SBI", "Pune", "asha@upi"};
  const char* messages[] = {"Account Holder cannot be empty.", "Account Number cannot be empty.",
                            "IFSC Code cannot be empty.",      "Bank Name cannot be empty.",
                            "Branch Name cannot be empty.",    "UPI ID cannot be empty."};
  for (std::size_t blank = 0; blank < full.size(); ++blank) {
    std::vector<std::string> values = full;
    values[blank] = "   ";  // blanks count as empty
    fill(values);
    ASSERT_TRUE(tester->tap("Canvas/Account/Content/SaveBtn"));
    tester->frames(1);
    EXPECT_EQ(topDialog(), messages[blank]);
    closeDialog();
  }
  fill(full);
  ASSERT_TRUE(tester->tap("Canvas/Account/Content/SaveBtn"));
  tester->frames(1);
  EXPECT_EQ(topDialog(), "Passbook or Cancel Cheque photo is required.");
  EXPECT_EQ(server.on("POST", kUpdateAccount).hits(), 0);
}

TEST_F(AccountTest, APictureIsTakenOnlyWhenItIsAPngOrJpegOfAtMostFiveMegabytes) {
  // 5 * 1024 * 1024 = 5,242,880 bytes. A file of exactly this size is taken, and one of 5,242,881
  // is refused below.
  const std::size_t limit = 5 * 1024 * 1024;
  pick(png("exact.png", limit));
  EXPECT_EQ(topDialog(), "<none>");
  EXPECT_EQ(tester->text("Canvas/Account/Content/PhotoInfo"), "exact.png");
  EXPECT_EQ(headless.imagePicker.requestedTypes().back(), "image/*");

  struct Refused {
    std::string path;
    const char* message;
  };
  // One case for each way to fail: a good signature with one byte too many, a .png name over plain
  // text, which shows that content decides and not the extension, and a path with no file behind
  // it.
  const Refused refused[] = {
      {png("big.png", limit + 1), "File Size cannot be greater than 5 MB"},
      {writeFile("notes.png", "just some text", 100), "Cannot Load Image. Please try again"},
      {(folder.path() / "missing.jpg").string(), "Cannot Load Image. Please try again"},
  };
  for (const Refused& each : refused) {
    SCOPED_TRACE(each.path);
    pick(each.path);
    EXPECT_EQ(topDialog(), each.message);
    closeDialog();
    EXPECT_EQ(tester->text("Canvas/Account/Content/PhotoInfo"), "exact.png");  // the earlier choice stays
  }
  // A valid choice after the refusals replaces the earlier one, both in the shown name and in the
  // stored path.
  pick(writeFile("cheque.jpg", "\xFF\xD8\xFF\xE0", 2048));
  EXPECT_EQ(tester->text("Canvas/Account/Content/PhotoInfo"), "cheque.jpg");
  EXPECT_EQ(switches.panels.accountController->photo, (folder.path() / "cheque.jpg").string());
}

TEST_F(AccountTest, ASavedAccountUploadsThePictureRefreshesAndOpensTheWithdrawal) {
  fill({"Asha Rao", "123456789012", "SBIN0001234", "SBI", "Pune", "asha@upi"});
  pick(png("passbook.png"));
  server.on("POST", kUpdateAccount)
      .reply(200, R"({"status":true,"isValidSession":true,"message":"Bank details saved."})");
  // The refresh after the save brings the payout details back. With them stored, LoadWithdraw
  // opens the withdrawal and not the bank details again.
  server.on("GET", kUserDetailsPath)
      .reply(200, std::string(R"({"status":true,"isValidSession":true,"userId":"100001",)") + kPayoutDetails + "}");
  ASSERT_TRUE(tester->tap("Canvas/Account/Content/SaveBtn"));
  // Two answers are awaited: the upload's and that of the user details fetched after it.
  ASSERT_TRUE(answered(2));
  const tp::test::RecordedRequest upload = server.requestsTo("POST", kUpdateAccount).at(0);
  EXPECT_EQ(upload.part("ifscCode")->body, "SBIN0001234");
  ASSERT_TRUE(upload.part("photo").has_value());
  // The part carries the bare file name, without the temporary folder, and all 64 bytes that png()
  // writes by default.
  EXPECT_EQ(upload.part("photo")->filename, "passbook.png");
  EXPECT_EQ(upload.part("photo")->body.size(), 64u);
  EXPECT_TRUE(switches.panels.withdrawController->isActive());
  EXPECT_EQ(switches.calls.back(), "LoadWithdraw");

  // Shown again with the details stored, the panel starts without a picture.
  switches.LoadAccount();
  EXPECT_EQ(tester->text("Canvas/Account/Content/AccountNumber"), "123456789012");
  EXPECT_EQ(tester->text("Canvas/Account/Content/PhotoInfo"), "");
  EXPECT_TRUE(switches.panels.accountController->photo.empty());
}

TEST_F(AccountTest, ARefusedSaveStaysOnTheDetailsWithTheBackEndsText) {
  // "12" passes the check on the device, which refuses only blank fields, so the request goes out
  // and the back end makes the decision.
  fill({"Asha Rao", "12", "SBIN0001234", "SBI", "Pune", "asha@upi"});
  pick(png("passbook.png"));
  server.on("POST", kUpdateAccount)
      .reply(200, R"({"status":false,"isValidSession":true,"message":"Invalid Account Number."})");
  ASSERT_TRUE(tester->tap("Canvas/Account/Content/SaveBtn"));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(topDialog(), "Invalid Account Number.");
  EXPECT_TRUE(switches.panels.accountController->isActive());
  // A refused save ends before the refresh, so the user details are not asked for.
  EXPECT_EQ(server.on("GET", kUserDetailsPath).hits(), 0);
}

}  // namespace
}  // namespace Velmora::test
