// Every endpoint as the back end receives it (method, path, query, body) and every
// handler's effect on the session state and the profile.

#include "tests/api/ApiTestFixture.hpp"

#include "tests/support/TempFolder.hpp"

#include <fstream>
#include <functional>

namespace Velmora::test {
namespace {

// Drives the API client against a local fixture server and checks both ends of an exchange: the
// request the server received and the state the answer left behind. One parameterized test runs a
// table of rows, where a row supplies the call, the expected request, the canned answer and a
// check on the static LocalPlayer and LocalVariable state or the recording host. The route has to
// be registered before the call, and the checks run after await reports success. Separate tests
// cover paging over several requests, missing answer keys and the multipart account form.
struct EndpointCase {
  // Serves as the label of the status id and as the test's name suffix. GoogleTest accepts only
  // letters, digits and underscores there and rejects duplicates, so a second row for one endpoint
  // needs its own name.
  const char* name;
  std::function<void(APIManager&, const std::string&)> call;
  const char* method;
  const char* path;
  // Compared without decoding, so escaping is part of the expectation: the user id "u 1&x" must
  // arrive as u%201%26x, with the space as %20 and the ampersand as %26. An unescaped ampersand
  // would end the userId value after "u 1".
  const char* query;  // raw query text as received
  // Compared as text, so key order and number format count: 250.5 has to be written as 250.5. The
  // user id stays "u 1&x" here because JSON needs no escape for a space or an ampersand. Rows that
  // send no fields still expect "{}".
  const char* body;   // request body as received
  std::string answer;
  std::function<void(const RecordingHost&)> effect;
};

class APIEndpointTable : public ApiTest, public ::testing::WithParamInterface<EndpointCase> {};

TEST_P(APIEndpointTable, SendsItsRequestAndAppliesItsAnswer) {
  const EndpointCase& row = GetParam();
  signIn("u 1&x", "tok-1");  // a user id that must not break the query
  server.on(row.method, row.path).reply(200, row.answer);
  const std::string id = APIStatus::CreateStatus(row.name);
  row.call(*api, id);
  ASSERT_EQ(await(id), Status::Success) << APIStatus::GetError(id);
  const auto request = server.lastRequest();
  EXPECT_EQ(request.method, row.method);
  EXPECT_EQ(request.path, row.path);
  EXPECT_EQ(request.query, row.query);
  EXPECT_EQ(request.body, row.body);
  row.effect(host);
}

// Both flags are needed by requests that check the session: without isValidSession such a request
// does not reach Success. The GenerateOTP, VerifyOTP, GenerateGuestUser and ValidateReferral rows
// leave it out and still succeed.
constexpr const char* kOk = R"({"status":true,"isValidSession":true})";
auto nothing = [](const RecordingHost&) {};

// Builds a message answer with consecutive ids. messages(1, 2, 7) gives unreadMessages 7 and
// records 1 and 2, both titled "m"; a count of 0 gives an empty data array.
std::string messages(int first, int count, int unread) {
  std::string out =
      R"({"status":true,"isValidSession":true,"unreadMessages":)" + std::to_string(unread) + R"(,"data":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ",";
    out += R"({"id":)" + std::to_string(first + i) + R"(,"title":"m"})";
  }
  return out + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, APIEndpointTable,
    ::testing::Values(
        EndpointCase{"GenerateOTP", [](APIManager& a, const std::string& id) { a.GenerateOTP("9000000001", id); },
                     "POST", "/api/Client/Login/GenerateOtp", "", R"({"mobile":"9000000001"})", R"({"status":true})",
                     nothing},
        EndpointCase{
            "VerifyOTP", [](APIManager& a, const std::string& id) { a.VerifyOTP("9000000001", "1234", "REF9", id); },
            "POST", "/api/Client/Login/VerifyOtp", "", R"({"mobile":"9000000001","otp":"1234","referralCode":"REF9"})",
            R"({"status":true,"userId":"u-77","token":""})",
            [](const RecordingHost&) {
              // The test signed in as "u 1&x" with "tok-1", so both values here have to come from
              // the answer and replace an existing session.
              EXPECT_EQ(LocalPlayer::userId(), "u-77");
              EXPECT_EQ(LocalPlayer::authToken(), "");  // an empty token still signs in
              EXPECT_TRUE(LocalPlayer::isLoggedIn());
            }},
        EndpointCase{"GenerateGuestUser", [](APIManager& a, const std::string& id) { a.GenerateGuestUser(id); }, "POST",
                     "/api/Client/Login/GenerateGuestUser", "", "{}",
                     R"({"status":true,"userId":"g-5","token":"tok-g","seatTicket":"1.2.ab.cd"})",
                     [](const RecordingHost&) {
                       EXPECT_EQ(LocalPlayer::userId(), "g-5");
                       EXPECT_EQ(LocalPlayer::authToken(), "tok-g");
                       EXPECT_EQ(LocalVariable::seatTicket, "1.2.ab.cd");
                     }},
        EndpointCase{"SeatTicket", [](APIManager& a, const std::string& id) { a.SeatTicket(id); }, "POST",
                     "/api/Client/Login/SeatTicket", "", "{}",
                     R"({"status":true,"isValidSession":true,"seatTicket":"1.9.ef.01","expiresIn":14400})",
                     [](const RecordingHost&) { EXPECT_EQ(LocalVariable::seatTicket, "1.9.ef.01"); }},
        EndpointCase{"ValidateReferral", [](APIManager& a, const std::string& id) { a.ValidateReferral("REF9", id); },
                     "POST", "/api/Client/Login/ValidateReferral", "", R"({"referralCode":"REF9"})",
                     R"({"status":true})", nothing},
        EndpointCase{"GetLatestVersion", [](APIManager& a, const std::string& id) { a.GetLatestVersion(id); }, "GET",
                     "/api/Client/Utilities/GetLatestVersion", "", "{}",
                     R"({"status":true,"isValidSession":true,"url":"http://dl/app.apk","version":"1.10",)"
                     R"("serverIp":"10.0.0.5","serverPort":32000,"waitTime":12.5})",
                     [](const RecordingHost& h) {
                       EXPECT_EQ(LocalVariable::latestVersionUrl, "http://dl/app.apk");
                       EXPECT_FALSE(LocalVariable::isLatestVersion);  // "1.10" is not "1.9"
                       EXPECT_FLOAT_EQ(LocalVariable::waitTime, 12.5f);
                       EXPECT_EQ(h.ip, "10.0.0.5");
                       EXPECT_EQ(h.port, 32000);
                     }},
        EndpointCase{"GetUserDetails", [](APIManager& a, const std::string& id) { a.GetUserDetails(id); }, "GET",
                     "/api/Client/GameUsers/GetUserDetails", "userId=u%201%26x", "{}",
                     R"({"status":true,"isValidSession":true,"userName":"Asha","mobile":"900","referralCode":"R1",)"
                     R"("address":"12 Road","state":"Goa","emailId":"a@x.in","avatarId":4,"balance":10.5,)"
                     R"("cash":1.25,"win":2.5,"bonus":3.75,"accountHolder":"Asha K","accountNumber":"0012",)"
                     R"("ifscCode":"IFSC1","bankName":"Bank","branchName":"Main","upiId":"asha@upi"})",
                     [](const RecordingHost&) {
                       EXPECT_EQ(LocalPlayer::name(), "Asha");
                       EXPECT_EQ(LocalPlayer::mobile(), "900");
                       EXPECT_EQ(LocalPlayer::referralCode(), "R1");
                       EXPECT_EQ(LocalPlayer::avatarId(), 4);
                       // The balance is read from its own key and not added up: cash, win and
                       // bonus come to 1.25 + 2.5 + 3.75 = 7.5, while the expected balance is
                       // 10.5.
                       EXPECT_DOUBLE_EQ(LocalPlayer::balance(), 10.5);
                       EXPECT_DOUBLE_EQ(LocalPlayer::cash(), 1.25);
                       EXPECT_DOUBLE_EQ(LocalPlayer::win(), 2.5);
                       EXPECT_DOUBLE_EQ(LocalPlayer::bonus(), 3.75);
                       EXPECT_EQ(LocalPlayer::address(), "12 Road");
                       EXPECT_EQ(LocalPlayer::state(), "Goa");
                       EXPECT_EQ(LocalPlayer::emailId(), "a@x.in");
                       EXPECT_EQ(LocalVariable::accountHolder, "Asha K");
                       // Kept as text; read as a number, "0012" would lose its leading zeros.
                       EXPECT_EQ(LocalVariable::accountNumber, "0012");
                       EXPECT_EQ(LocalVariable::ifscCode, "IFSC1");
                       EXPECT_EQ(LocalVariable::bankName, "Bank");
                       EXPECT_EQ(LocalVariable::branchName, "Main");
                       EXPECT_EQ(LocalVariable::upiId, "asha@upi");
                     }},
        EndpointCase{
            "UpdateUserDetails",
            [](APIManager& a, const std::string& id) {
              // The arguments run name, address, state, e-mail, avatar, but the body lists the
              // avatar before the address. Distinct strings make a swap between them visible.
              a.UpdateUserDetails("Asha", "12 Road", "Goa", "a@x.in", 3, id);
            },
            "PUT", "/api/Client/GameUsers/UpdateUserDetails", "",
            R"({"userId":"u 1&x","userName":"Asha","avatarId":3,"address":"12 Road","state":"Goa","emailId":"a@x.in"})",
            kOk, nothing},
        EndpointCase{"GetStats", [](APIManager& a, const std::string& id) { a.GetStats(id); }, "GET",
                     "/api/Client/Stats/GetStats", "userId=u%201%26x", "{}",
                     R"({"status":true,"isValidSession":true,"data":[{"gameId":2,"gamesPlayed":9,"gamesWon":4,)"
                     R"("winPercent":44.4},{"gameId":3}]})",
                     [](const RecordingHost&) {
                       // The size is asserted first because indexing past the end of a shorter
                       // list would be undefined. The second record carries nothing but gameId,
                       // which shows that missing keys do not fail the answer.
                       ASSERT_EQ(LocalVariable::Stats.size(), 2u);
                       EXPECT_EQ(LocalVariable::Stats[0].gamesWon, 4);
                       EXPECT_EQ(LocalVariable::Stats[1].gameId, 3);
                     }},
        EndpointCase{
            "GetGameDetails", [](APIManager& a, const std::string& id) { a.GetGameDetails(id); }, "GET",
            "/api/Client/Games/GetGameDetails", "userId=u%201%26x", "{}",
            R"({"status":true,"isValidSession":true,"categories":[{"id":1,"name":"Rummy"},{"id":2,"name":"New"}],)"
            R"("bundles":[{"id":9,"name":"b"}],"games":[{"id":10,"categoryId":[1,2]},{"id":11,"categoryId":[2]},)"
            R"({"id":12,"categoryId":[]}]})",
            [](const RecordingHost&) {
              // Three games are stored, including id 12, which belongs to no category. The handler
              // also groups the games by their categoryId lists: category 1 gets game 10, category
              // 2 gets games 10 and 11, and game 12 appears in neither group.
              EXPECT_EQ(LocalVariable::Games.size(), 3u);
              EXPECT_EQ(LocalVariable::Bundles.size(), 1u);
              ASSERT_EQ(LocalVariable::CategoryGames.size(), 2u);
              EXPECT_EQ(LocalVariable::CategoryGames[0].first.name, "Rummy");
              ASSERT_EQ(LocalVariable::CategoryGames[0].second.size(), 1u);
              EXPECT_EQ(LocalVariable::CategoryGames[0].second[0].id, 10);
              ASSERT_EQ(LocalVariable::CategoryGames[1].second.size(), 2u);
              EXPECT_EQ(LocalVariable::CategoryGames[1].second[1].id, 11);
            }},
        EndpointCase{"GetOfferDetails", [](APIManager& a, const std::string& id) { a.GetOfferDetails(id); }, "GET",
                     "/api/Client/Offer/GetOfferDetails", "", "{}",
                     R"({"status":true,"isValidSession":true,"BonusRooms":[{"id":1,"bonus":[{"reward":5}]}],)"
                     R"("PrizeRooms":[{"id":2},{"id":3}]})",
                     [](const RecordingHost&) {
                       ASSERT_EQ(LocalVariable::BonusRooms.size(), 1u);
                       EXPECT_DOUBLE_EQ(LocalVariable::BonusRooms[0].bonus.at(0).reward, 5);
                       EXPECT_EQ(LocalVariable::PrizeRooms.size(), 2u);
                       // The answer has no key for winners, and the list ends up empty instead of
                       // failing the request.
                       EXPECT_TRUE(LocalVariable::Winners.empty());
                     }},
        EndpointCase{"GetTransactionDetails",
                     [](APIManager& a, const std::string& id) { a.GetTransactionDetails(3, "Credit", 0, id); }, "GET",
                     "/api/Client/Transactions/GetTransactionDetails",
                     "userId=u%201%26x&gameId=3&txnType=Credit&txnIdCap=0&limitCount=21", "{}",
                     R"({"status":true,"isValidSession":true,"data":[{"id":5,"txnType":"credit","amount":20}]})",
                     [](const RecordingHost&) {
                       // The query shows the page protocol: a cap of 0 asks for the first page,
                       // and limitCount is 21 for a page of 20, the extra record telling whether
                       // more follow.
                       ASSERT_EQ(LocalVariable::Transactions.size(), 1u);
                       EXPECT_EQ(LocalVariable::Transactions[0].id, 5);
                     }},
        EndpointCase{"GetMessages", [](APIManager& a, const std::string& id) { a.GetMessages(0, id); }, "GET",
                     "/api/Client/Messages/GetMessages", "userId=u%201%26x&msgIdCap=0&limitCount=21", "{}",
                     messages(1, 21, 250),
                     [](const RecordingHost&) {
                       // All 21 records are stored, the extra one included, while the unread count
                       // of 250 is cut to 99.
                       EXPECT_EQ(LocalVariable::Messages.size(), 21u);
                       EXPECT_EQ(LocalVariable::unreadMessageCount, 99);
                     }},
        EndpointCase{"ReadMessage", [](APIManager& a, const std::string& id) { a.ReadMessage(8, id); }, "PUT",
                     "/api/Client/Messages/ReadMessage", "userId=u%201%26x&messageId=8", "{}", kOk, nothing},
        EndpointCase{"DeleteMessage", [](APIManager& a, const std::string& id) { a.DeleteMessage(8, id); }, "DELETE",
                     "/api/Client/Messages/DeleteMessage", "userId=u%201%26x&messageId=8", "{}", kOk, nothing},
        EndpointCase{"GetQueries", [](APIManager& a, const std::string& id) { a.GetQueries(40, id); }, "GET",
                     "/api/Client/Queries/GetQueries", "userId=u%201%26x&queryIdCap=40&limitCount=21", "{}",
                     R"({"status":true,"isValidSession":true,"data":[{"id":41,"title":"Late payout"}]})",
                     [](const RecordingHost&) {
                       // The record has no createTime, so the field shows its default, the zero
                       // date text, rather than an empty string. Id 41 lies just past the cap of
                       // 40 sent in the query.
                       ASSERT_EQ(LocalVariable::Queries.size(), 1u);
                       EXPECT_EQ(LocalVariable::Queries[0].createTime, "0000-00-00 00:00:00");
                     }},
        EndpointCase{"CreateQuery",
                     [](APIManager& a, const std::string& id) { a.CreateQuery("Late payout", "Two days", id); }, "POST",
                     "/api/Client/Queries/CreateQuery", "",
                     R"({"title":"Late payout","description":"Two days","gameUserId":"u 1&x"})", kOk, nothing},
        EndpointCase{"CreateWithdrawal",
                     [](APIManager& a, const std::string& id) { a.CreateWithdrawal("", 250.5, id); }, "POST",
                     "/api/Client/Withdrawals/CreateWithdrawal", "", R"({"userId":"u 1&x","upiId":"","amount":250.5})",
                     kOk, nothing},
        EndpointCase{"CreateOrder", [](APIManager& a, const std::string& id) { a.CreateOrder(99.5, id); }, "POST",
                     "/api/Client/Orders/CreateOrder", "", R"({"userId":"u 1&x","amount":99.5})",
                     R"({"status":true,"isValidSession":true,"orderId":314})",
                     [](const RecordingHost&) { EXPECT_EQ(LocalVariable::orderId, 314); }},
        EndpointCase{"UpdateOrder", [](APIManager& a, const std::string& id) { a.UpdateOrder(314, "T1", "P1", id); },
                     "PUT", "/api/Client/Orders/UpdateOrder", "", R"({"orderId":314,"txnId":"T1","paymentId":"P1"})",
                     kOk, nothing}),
    [](const ::testing::TestParamInfo<EndpointCase>& info) { return std::string(info.param.name); });

// Walks through three pages, 1 to 21, 21 to 41 and 41 to 45. Neighbouring pages overlap by one
// record because the look-ahead of one page is the first record of the next.
TEST_F(ApiTest, PagingAsksForTheNextPageAfterAFullOne) {
  signIn("u-1");
  const char* path = "/api/Client/Transactions/GetTransactionDetails";
  auto page = [](int first, int count) {
    std::string out = R"({"status":true,"isValidSession":true,"data":[)";
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ',';
      out += R"({"id":)";
      out += std::to_string(first + i);
      out += '}';
    }
    return out + "]}";
  };
  server.on("GET", path).reply(200, page(1, 21));
  std::string id = APIStatus::CreateStatus("Get Transactions");
  // The cap is computed from the stored list before the request goes out. The list starts empty,
  // which gives 0.
  api->GetTransactionDetails(0, "All", LocalVariable::PageCap(LocalVariable::Transactions, LocalVariable::txnPageLimit),
                             id);
  ASSERT_EQ(await(id), Status::Success);
  EXPECT_EQ(server.lastRequest().queryParam("txnIdCap"), "0");
  EXPECT_EQ(server.lastRequest().queryParam("limitCount"), "21");
  ASSERT_EQ(LocalVariable::Transactions.size(), 21u);

  // The 21st record is the look-ahead: the next request starts after the 20th.
  server.on("GET", path).reply(200, page(21, 21));
  id = APIStatus::CreateStatus("Get Transactions");
  // Now 21 records are stored, one over a full page of 20, so PageCap gives 20, here both the
  // position and the id of the last record before the look-ahead.
  api->GetTransactionDetails(0, "All", LocalVariable::PageCap(LocalVariable::Transactions, LocalVariable::txnPageLimit),
                             id);
  ASSERT_EQ(await(id), Status::Success);
  EXPECT_EQ(server.lastRequest().queryParam("txnIdCap"), "20");
  // 21 stored plus 21 received would be 42, but record 21 is in both pages and must be kept once,
  // hence 41.
  ASSERT_EQ(LocalVariable::Transactions.size(), 41u);
  for (int i = 0; i < 41; ++i) EXPECT_EQ(LocalVariable::Transactions[static_cast<std::size_t>(i)].id, i + 1);
  EXPECT_EQ(LocalVariable::PageCap(LocalVariable::Transactions, LocalVariable::txnPageLimit), 40);

  // A short last page leaves no look-ahead: the cap goes back to 0.
  server.on("GET", path).reply(200, page(41, 5));
  id = APIStatus::CreateStatus("Get Transactions");
  api->GetTransactionDetails(0, "All", 40, id);
  ASSERT_EQ(await(id), Status::Success);
  EXPECT_EQ(LocalVariable::Transactions.size(), 45u);
  // 45 records are two full pages and five more. A remainder of five is not the single extra
  // record, so there is no next page to ask for.
  EXPECT_EQ(LocalVariable::PageCap(LocalVariable::Transactions, LocalVariable::txnPageLimit), 0);
}

// A single record also leaves a remainder of one against a page of 20, yet no full page stands
// before it, so the cap must be 0. PageCap takes message records here and transactions above, so
// it must not depend on fields that only one of them has.
TEST(PageCapTest, OneRecordAloneIsNotALookAhead) {
  std::vector<APIClasses::GetMessages_Data> one(1);
  one[0].id = 9;
  EXPECT_EQ(LocalVariable::PageCap(one, 20), 0);
}

// A success answer without orderId must clear the number of an earlier order, so a later step
// cannot pick up 55 by mistake.
TEST_F(ApiTest, CreateOrderWithoutOrderIdLeavesZero) {
  signIn();
  LocalVariable::orderId = 55;
  server.on("POST", "/api/Client/Orders/CreateOrder").reply(200, kOk);
  const std::string id = APIStatus::CreateStatus("Create Order");
  api->CreateOrder(10, id);
  ASSERT_EQ(await(id), Status::Success);
  EXPECT_EQ(LocalVariable::orderId, 0);
}

// Same endpoint as in the table with a matching version: the answer's "1.9" makes isLatestVersion
// true where "1.10" made it false. No sign-in is needed, and the missing url and waitTime do not
// fail the request.
TEST_F(ApiTest, LatestVersionAddressIsHandedToTheController) {
  // The controller decides whether to keep its own address; the client always offers it.
  server.on("GET", "/api/Client/Utilities/GetLatestVersion")
      .reply(200, R"({"status":true,"isValidSession":true,"version":"1.9","serverIp":"h","serverPort":1})");
  const std::string id = APIStatus::CreateStatus("Get Latest Version");
  api->GetLatestVersion(id);
  ASSERT_EQ(await(id), Status::Success);
  EXPECT_TRUE(LocalVariable::isLatestVersion);
  EXPECT_EQ(host.ip, "h");
}

TEST_F(ApiTest, UpdateAccountSendsTheFormWithAndWithoutAPhoto) {
  signIn("u-9");
  const char* path = "/api/Client/GameUsers/UpdateUserAccountDetails";
  server.on("POST", path).reply(200, kOk);
  std::string id = APIStatus::CreateStatus("Update Account");
  // A path of two spaces counts as no photo, so the form has its seven text fields and no photo
  // part.
  api->UpdateAccount("Asha K", "0012", "IFSC1", "Bank", "Main", "asha@upi", "  ", id);
  ASSERT_EQ(await(id), Status::Success);
  auto parts = server.lastRequest().parts();
  ASSERT_EQ(parts.size(), 7u);
  // The order is checked as well as the content. userId is not an argument of the call; it comes
  // from the session set by signIn and goes first.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"userId", "u-9"},    {"accountHolder", "Asha K"}, {"accountNumber", "0012"}, {"ifscCode", "IFSC1"},
      {"bankName", "Bank"}, {"branchName", "Main"},      {"upiId", "asha@upi"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parts[i].name, expected[i].first);
    EXPECT_EQ(parts[i].body, expected[i].second);
  }
  // Only a substring is sought because the full value also carries the boundary that separates the
  // parts. An absent header reads as empty text and fails the check.
  EXPECT_NE(server.lastRequest().header("Content-Type").value_or("").find("multipart/form-data"), std::string::npos);
  EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer tok-abc");

  tp::test::TempFolder folder;
  const auto photo = folder.path() / "cheque.jpg";
  // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
  // and the file closed before UpdateAccount reads it. Binary mode keeps the bytes as written on
  // every platform.
  std::ofstream(photo, std::ios::binary) << "JPEGBYTES";
  id = APIStatus::CreateStatus("Update Account");
  api->UpdateAccount("Asha K", "0012", "IFSC1", "Bank", "Main", "asha@upi", photo.string(), id);
  ASSERT_EQ(await(id), Status::Success);
  parts = server.lastRequest().parts();
  ASSERT_EQ(parts.size(), 8u);
  EXPECT_EQ(parts[7].name, "photo");
  EXPECT_EQ(parts[7].filename, "cheque.jpg");
  EXPECT_EQ(parts[7].contentType, "image/png");
  EXPECT_EQ(parts[7].body, "JPEGBYTES");
}

}  // namespace
}  // namespace Velmora::test
