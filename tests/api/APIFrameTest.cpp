// The request frame: every row of the failure table, the headers the server receives, the
// watchdog on the virtual clock and the session check.

#include "tests/api/ApiTestFixture.hpp"

#include "common/log/Logging.hpp"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <sstream>

namespace Velmora::test {
namespace {

// Checks how a request ends when the answer is bad, late, missing or unusual, and what the request
// carries with it. A table runs GetUserDetails or GenerateOTP under an arranged situation and
// compares the final status, the error text and whether the server was reached. The later tests
// need their own timing or inspection: a refused connection, a rejected session, silent servers on
// a clock the test advances, headers, log output and the status registry. A request's status id is
// created before the call and read afterwards.
constexpr const char* kLatestVersion = "/api/Client/Utilities/GetLatestVersion";
constexpr const char* kUserDetails = "/api/Client/GameUsers/GetUserDetails";
constexpr const char* kGenerateOtp = "/api/Client/Login/GenerateOtp";

// One failure situation: how the world is set up, which request runs, what it ends in.
struct FrameCase {
  const char* name;
  std::function<void(ApiTest&, RecordingHost&, tp::test::HttpFixtureServer&, tp::engine::HeadlessNetworkInfo&)> arrange;
  API_Type request;
  Status status;
  std::string error;
  bool reachesServer;
};

class APIFrameTable : public ApiTest, public ::testing::WithParamInterface<FrameCase> {
 protected:
  // Anything other than GetUserDetails runs GenerateOTP, so a row with a third request type needs
  // a branch here. The pair covers both kinds: GetUserDetails checks isValidSession, GenerateOTP
  // is accepted without it.
  void run(API_Type type, const std::string& id) {
    if (type == API_Type::GetUserDetails) api->GetUserDetails(id);
    else api->GenerateOTP("9000000001", id);
  }
};

TEST_P(APIFrameTable, EndsWithTheDocumentedStatusAndText) {
  const FrameCase& row = GetParam();
  signIn();
  // Runs after signIn, so that the situation acts on a signed-in client, and before the call,
  // since routes and switches must already be in place when the request starts.
  row.arrange(*this, host, server, network);
  const std::string id = APIStatus::CreateStatus("Frame Case");
  run(row.request, id);
  EXPECT_EQ(await(id, 5.0), row.status);
  EXPECT_EQ(APIStatus::GetError(id), row.error);
  EXPECT_EQ(!server.requests().empty(), row.reachesServer);
}

// Makes an arrange step that answers path with one fixed reply. It captures by value because the
// step runs long after this function has returned; the path stays a pointer, so it must outlive
// the tests, as the constants do.
auto reply(const char* path, int status, std::string body) {
  return [=](ApiTest&, RecordingHost&, tp::test::HttpFixtureServer& s, tp::engine::HeadlessNetworkInfo&) {
    // This compares addresses, not text: POST is chosen only when the caller passes kGenerateOtp
    // itself. Other paths are registered as GET.
    s.on(path == kGenerateOtp ? "POST" : "GET", path).reply(status, body);
  };
}

// Several rows differ in one thing only. The 500 row sends a body that would pass with 200, so the
// status code alone decides. The 401 row says isValidSession false yet gets the connection text,
// so the HTTP code is judged before the session. An empty body and a body that is not JSON both
// arrive with 200 but end in different texts.
INSTANTIATE_TEST_SUITE_P(
    FailureTable, APIFrameTable,
    ::testing::Values(
        FrameCase{"IgnoreApi",
                  [](ApiTest&, RecordingHost& h, tp::test::HttpFixtureServer& s, tp::engine::HeadlessNetworkInfo&) {
                    h.ignore = true;
                    // A good answer is registered although the request must not go out: if it did,
                    // the row would end in Success and fail.
                    s.on("GET", kUserDetails).reply(200, R"({"status":true,"isValidSession":true})");
                  },
                  API_Type::GetUserDetails, Status::Failed, "ignoreAPI is enabled", false},
        FrameCase{"NoInternet",
                  [](ApiTest&, RecordingHost&, tp::test::HttpFixtureServer& s, tp::engine::HeadlessNetworkInfo& n) {
                    n.setReachability(tp::engine::NetworkReachability::NotReachable);
                    s.on("GET", kUserDetails).reply(200, R"({"status":true,"isValidSession":true})");
                  },
                  API_Type::GetUserDetails, Status::Failed,
                  "No Internet. Please check your internet connection and try again.", false},
        FrameCase{"ServerError", reply(kUserDetails, 500, R"({"status":true,"isValidSession":true})"),
                  API_Type::GetUserDetails, Status::Failed,
                  "Couldn't complete request. Please check your internet connection or try again later.", true},
        FrameCase{"UnauthorizedIsJustNon200", reply(kUserDetails, 401, R"({"status":false,"isValidSession":false})"),
                  API_Type::GetUserDetails, Status::Failed,
                  "Couldn't complete request. Please check your internet connection or try again later.", true},
        FrameCase{"EmptyBody", reply(kUserDetails, 200, ""), API_Type::GetUserDetails, Status::Failed,
                  "Something went wrong !!!\nPlease try again later.", true},
        FrameCase{"BodyIsNotJson", reply(kUserDetails, 200, "<html>oops</html>"), API_Type::GetUserDetails,
                  Status::Failed, "Something went wrong !!!", true},
        FrameCase{"FieldOfTheWrongKind",
                  reply(kUserDetails, 200, R"({"status":true,"isValidSession":true,"avatarId":"seven"})"),
                  API_Type::GetUserDetails, Status::Failed, "Something went wrong !!!", true},
        FrameCase{"StatusFalseShowsItsMessage",
                  reply(kUserDetails, 200, R"({"status":false,"isValidSession":true,"message":"Account blocked"})"),
                  API_Type::GetUserDetails, Status::Failed, "Account blocked", true},
        FrameCase{"UncheckedRequestWithoutSessionKeyIsAccepted", reply(kGenerateOtp, 200, R"({"status":true})"),
                  API_Type::GenerateOTP, Status::Success, "", true},
        FrameCase{"KeysMatchWithoutLetterCase",
                  reply(kUserDetails, 200, R"({"STATUS":true,"IsValidSession":true,"UserName":"Asha"})"),
                  API_Type::GetUserDetails, Status::Success, "", true}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(ApiTest, TransportErrorFailsWithTheRequestText) {
  // A port nobody listens on: take one from a server that is gone.
  std::string closed;
  {
    tp::test::HttpFixtureServer gone;
    closed = gone.url();
  }
  auto& object = tester.world().createObject("Other");
  auto& other = object.addComponent<APIManager>(http, network, host, closed);
  tester.frames(1);
  const std::string id = APIStatus::CreateStatus("Get User Details");
  other.GetUserDetails(id);
  EXPECT_EQ(await(id), Status::Failed);
  EXPECT_EQ(APIStatus::GetError(id),
            "Couldn't complete request. Please check your internet connection or try again later.");
}

// A rejected session ends in a forced logout and not in Failed, so code polling the id keeps
// seeing Waiting.
TEST_F(ApiTest, SessionCheckedAnswerWithoutValidSessionForcesLogoutAndStaysWaiting) {
  signIn();
  // False and absent count the same: both bodies must trigger the logout.
  for (const char* body : {R"({"status":true,"isValidSession":false})", R"({"status":true})"}) {
    SCOPED_TRACE(body);
    server.on("GET", kUserDetails).reply(200, body);
    // The counter is not reset between the two bodies, so the second round has to exceed the first
    // round's count.
    const int before = host.forcedLogouts;
    const std::string id = APIStatus::CreateStatus("Get User Details");
    api->GetUserDetails(id);
    const std::size_t seen = server.requests().size();
    ASSERT_TRUE(awaitRequests(seen + 1));
    ASSERT_TRUE(tp::test::framesUntil([&] { return host.forcedLogouts > before; }, tester, http));
    tester.advance(1.0);
    EXPECT_EQ(APIStatus::GetStatus(id), Status::Waiting);
    EXPECT_EQ(LocalPlayer::name(), "Guest");  // the answer was not applied
  }
}

TEST_F(ApiTest, ServerThatNeverAnswersFailsAfterTenSeconds) {
  server.on("GET", kLatestVersion).never();
  const std::string id = APIStatus::CreateStatus("Get Latest Version");
  api->GetLatestVersion(id);
  // Waits until the server holds the request, so that the advances below are measured against a
  // request under way.
  ASSERT_TRUE(awaitRequests(1));
  tester.advance(9.0);
  EXPECT_EQ(APIStatus::GetStatus(id), Status::Waiting);
  // 9.0 + 1.5 = 10.5 passes the ten-second limit; at 9.0 the request still had to be waiting.
  tester.advance(1.5);
  EXPECT_EQ(await(id, 2.0), Status::Failed);
  EXPECT_EQ(APIStatus::GetError(id),
            "Couldn't complete request. Please check your internet connection or try again later.");
}

TEST_F(ApiTest, WatchdogAbortsARequestWithoutItsOwnTimeOut) {
  // The multipart form carries no request time-out: only the watchdog ends it.
  signIn();
  server.on("POST", "/api/Client/GameUsers/UpdateUserAccountDetails").never();
  const std::string id = APIStatus::CreateStatus("Update Account");
  api->UpdateAccount("A", "1", "I", "B", "Br", "u@x", "", id);
  ASSERT_TRUE(awaitRequests(1));
  tester.advance(9.5);
  EXPECT_EQ(APIStatus::GetStatus(id), Status::Waiting);
  tester.advance(1.0);
  EXPECT_EQ(await(id, 2.0), Status::Failed);
  // Failing the status is not enough; the transfer must also be gone from the client, or it would
  // stay open with a server that never answers.
  EXPECT_EQ(http.activeCount(), 0u);
}

TEST_F(ApiTest, HeadersCarryTheSessionAndTheJsonType) {
  signIn("u-42", "tok-xyz");
  server.on("GET", kUserDetails).reply(200, R"({"status":true,"isValidSession":true})");
  const std::string id = APIStatus::CreateStatus("Get User Details");
  api->GetUserDetails(id);
  ASSERT_EQ(await(id), Status::Success);
  const auto request = server.lastRequest();
  EXPECT_EQ(request.header("Authorization"), "Bearer tok-xyz");
  EXPECT_EQ(request.header("userId"), "u-42");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.body, "{}");
}

TEST_F(ApiTest, RequestsBeforeSignInCarryEmptySessionHeaders) {
  server.on("POST", kGenerateOtp).reply(200, R"({"status":true})");
  const std::string id = APIStatus::CreateStatus("Generate OTP");
  api->GenerateOTP("9000000001", id);
  ASSERT_EQ(await(id), Status::Success);
  const auto request = server.lastRequest();
  // header returns an optional, and an absent one does not equal "", so this also proves that the
  // header was sent, though empty.
  EXPECT_EQ(request.header("userId"), "");
  EXPECT_EQ(request.header("Authorization"), "Bearer");  // "Bearer " and an empty token, trimmed by HTTP
}

TEST_F(ApiTest, LogsCarryNoSessionTokenOrPassword) {
  std::ostringstream out;
  auto previous = spdlog::default_logger();
  auto sink = tp::log::maskingSink(std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("api-test", sink));

  server.on("POST", "/api/Client/Login/VerifyOtp")
      .reply(200, R"({"status":true,"userId":"u-7","token":"tok-SECRET-777"})");
  server.on("POST", "/api/Client/Login/GenerateGuestUser")
      .reply(200, R"({"status":true,"userId":"g-1","token":"tok-GUEST-888"})");
  server.on("GET", kUserDetails).reply(200, R"({"status":true,"isValidSession":true})");
  const std::string verify = APIStatus::CreateStatus("Verify OTP");
  api->VerifyOTP("9000000001", "482913", "", verify);
  ASSERT_EQ(await(verify), Status::Success);
  const std::string guest = APIStatus::CreateStatus("Guest");
  api->GenerateGuestUser(guest);
  ASSERT_EQ(await(guest), Status::Success);
  const std::string details = APIStatus::CreateStatus("Get User Details");
  api->GetUserDetails(details);
  ASSERT_EQ(await(details), Status::Success);
  // The sink holds a reference to out, so the default logger must be replaced before out is
  // destroyed at the end of the test.
  spdlog::set_default_logger(previous);

  const std::string log = out.str();
  // These three finds show that the requests were logged at all; without them an empty log would
  // pass the checks for absent text.
  EXPECT_NE(log.find("API :: Received Data - VerifyOTP"), std::string::npos);
  EXPECT_NE(log.find("API :: Received Data - GenerateGuestUser"), std::string::npos);
  EXPECT_NE(log.find("API :: Sent Data - GetUserDetails - {}"), std::string::npos);
  EXPECT_EQ(log.find("tok-SECRET-777"), std::string::npos);
  EXPECT_EQ(log.find("tok-GUEST-888"), std::string::npos);
  EXPECT_EQ(log.find("482913"), std::string::npos);
  // Masking touches the log alone: the session holds the full token, and the second sign-in has
  // replaced the first.
  EXPECT_EQ(LocalPlayer::authToken(), "tok-GUEST-888");
}

TEST(APIStatusTest, IdsGrowAndUnknownIdsReadFailed) {
  // The counter is static, so a fixed first id of 1 depends on this reset.
  APIStatus::reset();
  EXPECT_EQ(APIStatus::CreateStatus("Get Messages"), "Get Messages - 1");
  const std::string second = APIStatus::CreateStatus("Get Messages");
  EXPECT_EQ(second, "Get Messages - 2");
  EXPECT_EQ(APIStatus::GetStatus(second), Status::Waiting);
  APIStatus::SetError(second, "boom");
  APIStatus::RemoveStatus(second);
  EXPECT_FALSE(APIStatus::isStatusAvailable(second));
  // An unknown id reads as Failed, not Waiting, so a loop that polls a removed id comes to an end.
  EXPECT_EQ(APIStatus::GetStatus(second), Status::Failed);
  EXPECT_EQ(APIStatus::GetError(second), "");
  APIStatus::SetStatus("made later", Status::Success);  // setters insert
  EXPECT_EQ(APIStatus::GetStatus("made later"), Status::Success);
  APIStatus::reset();
}

}  // namespace
}  // namespace Velmora::test
