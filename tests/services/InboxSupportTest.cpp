// The inbox and the support queries: paged lists, opening, reading, deleting, raising a query.

#include "tests/services/ServicesTestFixture.hpp"

namespace Velmora::test {
namespace {

// Drives the inbox and support panels against a scripted back end and checks both what the player
// sees and what was sent. A test sets a route's answer, calls one of the lobby's switches or taps
// an object by its path, waits for the answers, then compares texts, dialogs and recorded
// requests. Both lists fetch again when they are loaded, so the answer has to be scripted before
// the action that fetches it. A later reply on the same route replaces the earlier one, which is
// how a test moves on to another page or to a changed list.
constexpr const char* kMessages = "/api/Client/Messages/GetMessages";
constexpr const char* kReadMessage = "/api/Client/Messages/ReadMessage";
constexpr const char* kDeleteMessage = "/api/Client/Messages/DeleteMessage";
constexpr const char* kQueries = "/api/Client/Queries/GetQueries";
constexpr const char* kCreateQuery = "/api/Client/Queries/CreateQuery";

// Messages with ids from `firstId` down; every other one already read.
std::string messages(int firstId, int count, int unread = 3) {
  std::string data;
  for (int i = 0; i < count; ++i) {
    const int id = firstId - i;
    if (!data.empty()) data += ",";
    // With messages(50, 2), i = 0 gives id 50 as new and i = 1 gives id 49 as read.
    data += R"({"id":)" + std::to_string(id) + R"(,"title":"Message )" + std::to_string(id) +
            R"(","description":"Body )" + std::to_string(id) + R"(","isNew":)" + (i % 2 == 0 ? "true" : "false") + "}";
  }
  // The unread count is reported as passed in, not worked out from the rows: messages(50, 2) says
  // 3 unread although only one message is new.
  return okAnswer(R"("unreadMessages":)" + std::to_string(unread) + R"(,"data":[)" + data + "]");
}

// `data` is the inside of the array, already written as JSON objects; an empty string gives an
// empty list.
std::string queries(const std::string& data) { return okAnswer(R"("data":[)" + data + "]"); }

class InboxTest : public ServicesTest {
 protected:
  // An empty `part` leaves a path that ends in a slash, which the tests use to tap the row itself.
  std::string row(int slot, const char* part = "Title") {
    return "Canvas/InboxList/Content/MessageScroll/MessageRow_Parent/Row" + std::to_string(slot) + "/" + part;
  }
};

TEST_F(InboxTest, AnEmptyInboxSaysSoWithoutNavigationAndRefreshesTheBadge) {
  server.on("GET", kMessages).reply(200, messages(0, 0, 0));
  switches.LoadInboxList();
  ASSERT_TRUE(answered(1));
  EXPECT_TRUE(tester->isActive("Canvas/InboxList/Content/NoMessageObj"));
  EXPECT_FALSE(tester->isActive("Canvas/InboxList/Content/NavParent"));
  // The badge has to be the last switch recorded; a call made after it would fail here.
  EXPECT_EQ(switches.calls.back(), "UpdateInboxBadge");
  EXPECT_EQ(LocalVariable::unreadMessageCount, 0);
}

TEST_F(InboxTest, NewMessagesAreBrightReadOnesDimAndOpeningOneMarksItReadOnce) {
  server.on("GET", kMessages).reply(200, messages(50, 2));
  switches.LoadInboxList();
  ASSERT_TRUE(answered(1));
  EXPECT_FALSE(tester->isActive("Canvas/InboxList/Content/NoMessageObj"));
  // Bright and dim are told apart by the alpha of the title's colour: slot 0 holds the new message
  // 50, slot 1 the read message 49.
  const auto alpha = [this](int slot) { return tester->object(row(slot)).getComponent<tp::engine::Text>()->color.a; };
  EXPECT_FLOAT_EQ(alpha(0), 1.0f);
  EXPECT_FLOAT_EQ(alpha(1), 0.5f);

  server.on("PUT", kReadMessage).never();  // the view does not wait for the answer
  tester->advance(0.3);                    // the list's indicator goes a moment after the page shows
  ASSERT_TRUE(tester->tap(row(1, "")));
  EXPECT_TRUE(switches.panels.inboxViewController->isActive());
  EXPECT_EQ(tester->text("Canvas/InboxView/Content/Title"), "Message 49");
  EXPECT_EQ(tester->text("Canvas/InboxView/Content/Description"), "Body 49");
  EXPECT_FALSE(GeneralFX::instance()->isLoadingOpen());
  // The page was filled from the list's own data before this wait. Message 49 came marked as read,
  // and the request is expected all the same.
  ASSERT_TRUE(
      tp::test::framesUntil([&] { return server.on("PUT", kReadMessage).hits() == 1; }, *tester, headless.http));
  EXPECT_EQ(server.requestsTo("PUT", kReadMessage).at(0).queryParam("messageId"), "49");

  switches.LoadInboxList();  // back: the list fetches again
  // No frame has run since the switch, so the second fetch has not reached the server yet.
  EXPECT_EQ(server.on("GET", kMessages).hits(), 1);
  // The read request is still without an answer, so this waits for the list route's own count.
  ASSERT_TRUE(tp::test::framesUntil([&] { return server.on("GET", kMessages).hits() == 2; }, *tester, headless.http));
  EXPECT_EQ(server.on("PUT", kReadMessage).hits(), 1);
}

TEST_F(InboxTest, DeletingOnALaterPageReloadsFromTheFirst) {
  // Ids 100 to 80: twenty fill the first page and the 21st shows that there is another. The last
  // id shown, 81, becomes the cap of the next request, so the second page starts at 80.
  server.on("GET", kMessages).reply(200, messages(100, 21));
  switches.LoadInboxList();
  ASSERT_TRUE(answered(1));
  EXPECT_TRUE(tester->isActive("Canvas/InboxList/Content/NavParent"));
  server.on("GET", kMessages).reply(200, messages(80, 21));
  ASSERT_TRUE(tester->tap("Canvas/InboxList/Content/NavParent/NextBtn"));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(server.requestsTo("GET", kMessages).back().queryParam("msgIdCap"), "81");
  EXPECT_EQ(tester->text(row(0)), "Message 80");
  tester->advance(0.3);

  server.on("DELETE", kDeleteMessage).reply(200, okAnswer());
  // Set before the tap, because the reload follows the delete within the same wait below.
  server.on("GET", kMessages).reply(200, messages(100, 21));
  ASSERT_TRUE(tester->tap(row(2, "DeleteBtn")));
  // Two answers: the delete, then the reload of the list. Slot 2 of a page starting at 80 is
  // message 78.
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(server.requestsTo("DELETE", kDeleteMessage).at(0).queryParam("messageId"), "78");
  // A cap of 0 asks for the newest messages, and pages count from 1; both must be reset or the
  // reload would start in the middle of the list.
  EXPECT_EQ(server.requestsTo("GET", kMessages).back().queryParam("msgIdCap"), "0");
  EXPECT_EQ(switches.panels.inboxListController->pages.currentPage, 1);
  EXPECT_EQ(tester->text(row(0)), "Message 100");
}

TEST_F(InboxTest, AFailedDeleteSaysWhyAndKeepsTheList) {
  server.on("GET", kMessages).reply(200, messages(10, 3));
  switches.LoadInboxList();
  ASSERT_TRUE(answered(1));
  // The refusal comes with HTTP 200 and `status` false, so the panel has to look into the body.
  // The session stays valid, which leaves only the message to show.
  server.on("DELETE", kDeleteMessage)
      .reply(200, R"({"status":false,"isValidSession":true,"message":"Message not found."})");
  ASSERT_TRUE(tester->tap(row(0, "DeleteBtn")));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(topDialog(), "Message not found.");
  // Still the first fetch: a refused delete does not reload.
  EXPECT_EQ(server.on("GET", kMessages).hits(), 1);
  EXPECT_EQ(tester->text(row(0)), "Message 10");
}

class SupportTest : public ServicesTest {
 protected:
  // One stored query: its status appears in the list row, its title in the form.
  static constexpr const char* kExisting =
      R"({"id":7,"createTime":"2026-12-20 10:00:00","updateTime":"2026-12-21 09:00:00","gameUserId":"100001",)"
      R"("title":"Withdrawal pending","description":"Since Monday","status":"In Progress"})";
  std::string row(int slot, const char* part) {
    return "Canvas/SupportList/Content/QueryScroll/QueryRow_Parent/Row" + std::to_string(slot) + "/" + part;
  }
};

TEST_F(SupportTest, NoQueriesSaysSoWithoutNavigation) {
  server.on("GET", kQueries).reply(200, queries(""));
  switches.LoadSupportList();
  ASSERT_TRUE(answered(1));
  EXPECT_TRUE(tester->isActive("Canvas/SupportList/Content/NoQueryObj"));
  EXPECT_FALSE(tester->isActive("Canvas/SupportList/Content/NavParent"));
  EXPECT_EQ(server.requestsTo("GET", kQueries).at(0).queryParam("queryIdCap"), "0");
}

// The same form shows a stored query and takes a new one. Showing a stored one hides the save
// button and locks the inputs, so adding afterwards has to undo both and clear the texts.
TEST_F(SupportTest, AnExistingQueryIsReadOnlyAndAddAfterwardsStartsEmpty) {
  server.on("GET", kQueries).reply(200, queries(kExisting));
  switches.LoadSupportList();
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(tester->text(row(0, "Status")), "In Progress");
  tester->advance(0.3);
  ASSERT_TRUE(tester->tap(row(0, "")));
  EXPECT_TRUE(switches.panels.supportCreateController->isActive());
  EXPECT_EQ(tester->text("Canvas/SupportCreate/Content/Title"), "Withdrawal pending");
  EXPECT_FALSE(tester->isActive("Canvas/SupportCreate/Content/SaveBtn"));
  EXPECT_FALSE(switches.panels.supportCreateController->QueryTitle->interactable);

  switches.LoadSupportList();
  ASSERT_TRUE(answered(1));
  tester->advance(0.3);
  ASSERT_TRUE(tester->tap("Canvas/SupportList/Content/AddQueryBtn"));
  EXPECT_EQ(tester->text("Canvas/SupportCreate/Content/Title"), "");
  EXPECT_EQ(tester->text("Canvas/SupportCreate/Content/Description"), "");
  EXPECT_TRUE(tester->isActive("Canvas/SupportCreate/Content/SaveBtn"));
  EXPECT_TRUE(switches.panels.supportCreateController->Description->interactable);
}

TEST_F(SupportTest, ABlankQueryIsRefusedAndASavedOneReloadsTheList) {
  server.on("GET", kQueries).reply(200, queries(""));
  switches.LoadSupportList();
  ASSERT_TRUE(answered(1));
  tester->advance(0.3);
  ASSERT_TRUE(tester->tap("Canvas/SupportList/Content/AddQueryBtn"));
  // Scripted to succeed before the blank attempt, so the count of 0 below shows that the client
  // itself held the query back.
  server.on("POST", kCreateQuery).reply(200, okAnswer());
  setInput("Canvas/SupportCreate/Content/Title", "Deposit missing");
  // Spaces alone count as empty, even with a title filled in.
  setInput("Canvas/SupportCreate/Content/Description", "   ");
  ASSERT_TRUE(tester->tap("Canvas/SupportCreate/Content/SaveBtn"));
  tester->frames(1);
  EXPECT_EQ(topDialog(), "Title & Description cannot be empty.");
  closeDialog();
  EXPECT_EQ(server.on("POST", kCreateQuery).hits(), 0);

  // Only the description is typed again; the title must have survived the refusal to appear in the
  // body below.
  setInput("Canvas/SupportCreate/Content/Description", "Paid 500 at 10:00");
  // The list's new answer must be in place before saving, since a successful save fetches it at
  // once.
  server.on("GET", kQueries)
      .reply(200,
             queries(R"({"id":8,"title":"Deposit missing","description":"Paid 500 at 10:00","status":"Pending"})"));
  ASSERT_TRUE(tester->tap("Canvas/SupportCreate/Content/SaveBtn"));
  ASSERT_TRUE(answered(2));
  // Compared as text, so the order of the fields and the lack of spaces matter too.
  EXPECT_EQ(server.requestsTo("POST", kCreateQuery).at(0).body,
            R"({"title":"Deposit missing","description":"Paid 500 at 10:00","gameUserId":"100001"})");
  EXPECT_TRUE(switches.panels.supportListController->isActive());
  EXPECT_EQ(tester->text(row(0, "Status")), "Pending");
}

}  // namespace
}  // namespace Velmora::test
