// The real tp-backend program on a free loopback port, driven over HTTP: sign-in through the
// outbox file, the session across a restart, the server API behind its secret, and what
// the listener itself enforces (body limit, content types, keep-alive, clean stop).

#include "tests/backend/BackendProcess.hpp"
#include "tests/backend/HttpTestClient.hpp"
#include "tests/support/PollUntil.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

namespace tp::backend::test {
namespace {

// The last four digits, 3210, are the part of the number the log check in the first test expects
// to find after the mask.
constexpr const char* kMobile = "919876543210";

// Gives a null value for a body that is not JSON. A later at() on that null throws, so the test
// fails there instead of reading rubbish.
boost::json::value parse(const HttpReply& reply) {
  boost::system::error_code ec;
  auto value = boost::json::parse(reply.body, ec);
  return ec ? boost::json::value() : value;
}

class BackendE2eTest : public ::testing::Test {
 protected:
  // Takes the code from the outbox file, as the HTTP reply is checked for its status only, and
  // returns the bearer token. The checks are EXPECT_ because gtest's ASSERT_ macros need a
  // function that returns void.
  std::string signIn(HttpTestClient& http) {
    EXPECT_EQ(
        http.request("POST", "/api/Client/Login/GenerateOtp", R"({"mobile":")" + std::string(kMobile) + R"("})").status,
        200);
    const std::string code = backend.lastCode(kMobile);
    EXPECT_EQ(code.size(), 6u);
    const auto reply =
        http.request("POST", "/api/Client/Login/VerifyOtp",
                     R"({"mobile":")" + std::string(kMobile) + R"(","otp":")" + code + R"(","referralCode":""})");
    return std::string(parse(reply).at("token").as_string());
  }

  // Must stay above backend, whose initializer uses folder.path(). Members are built in this order
  // and destroyed in reverse, so the folder also outlives the process object.
  tp::test::TempFolder folder;
  BackendProcess backend{folder.path()};
};

// The folder is new for this test, so the first player to sign in is expected to get id 100001.
// The userId header, the query and the name Player100001 all depend on that.
TEST_F(BackendE2eTest, SignsInOverHttpAndTheSessionSurvivesARestart) {
  HttpTestClient http(backend.port());
  EXPECT_EQ(http.request("GET", "/healthz").body, R"({"status":"ok"})");
  const std::string token = signIn(http);
  ASSERT_EQ(token.size(), 64u);
  const std::vector<std::pair<std::string, std::string>> auth{{"Authorization", "Bearer " + token},
                                                              {"userId", "100001"}};
  const auto details = http.request("GET", "/api/Client/GameUsers/GetUserDetails?userId=100001", "{}", auth);
  EXPECT_EQ(details.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_FALSE(details.header("X-Request-Id").empty());
  EXPECT_EQ(parse(details).at("userName").as_string(), "Player100001");
  EXPECT_EQ(parse(http.request("GET", "/api/Client/Games/GetGameDetails?userId=100001", "{}", auth))
                .at("games")
                .as_array()
                .size(),
            3u);
  // The count goes up on each successful connect, so one dropped connection along the way would
  // make it 2, even though the client's retry would hide the drop from the replies.
  EXPECT_EQ(http.connectionsOpened(), 1) << "every request so far on one kept-alive connection";

  // Nothing secret reaches the log; the outbox is owner-only.
  const std::string log = backend.log();
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_EQ(log.find(backend.lastCode(kMobile)), std::string::npos);
  // The masked number proves that the log did record this sign-in. Without it the two checks above
  // would also pass on an empty log.
  EXPECT_NE(log.find("******3210"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat((backend.dataFolder() / "otp-outbox.txt").c_str(), &info), 0);
  // st_mode also carries the file type, so the mask keeps the permission bits alone: 0600 is read
  // and write for the owner and nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((backend.dataFolder() / "backend.sqlite").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_EQ(backend.stop(), 0) << "SIGTERM ends it cleanly";
  // restart() asks for port 0 again, so the port may change. That is why a new client is made
  // below instead of reusing http.
  backend.restart();
  HttpTestClient again(backend.port());
  // The token was issued before the restart, so this passes only if the session was stored in the
  // data folder and not just in the old process's memory.
  EXPECT_TRUE(parse(again.request("GET", "/api/Client/GameUsers/GetUserDetails", "{}", auth)).at("status").as_bool());
  EXPECT_TRUE(parse(again.request("POST", "/api/Client/Login/Logout", "{}", auth)).at("status").as_bool());
  // After the logout the same token still gets a JSON answer, now with isValidSession false.
  EXPECT_FALSE(
      parse(again.request("GET", "/api/Client/GameUsers/GetUserDetails", "{}", auth)).at("isValidSession").as_bool());
}

TEST_F(BackendE2eTest, TheListenerRefusesOversizedMalformedAndMistypedRequests) {
  HttpTestClient http(backend.port());
  // 70 * 1024 is 71,680 bytes. They are not JSON either, so status 413 and not 400 shows that the
  // size is refused before the content is parsed.
  const std::string big(70 * 1024, 'x');
  const auto tooLarge = http.raw(
      "POST /api/Client/Login/GenerateOtp HTTP/1.1\r\nHost: x\r\nContent-Type: "
      "application/json\r\nContent-Length: " +
      std::to_string(big.size()) + "\r\n\r\n" + big);
  EXPECT_EQ(tooLarge.status, 413);
  EXPECT_FALSE(tooLarge.keptAlive) << "the connection closes after a body over the limit";
  EXPECT_EQ(parse(tooLarge).at("message").as_string(), "Request too large.");

  EXPECT_EQ(http.request("POST", "/api/Client/Login/GenerateOtp", "{\"mobile\":").status, 400);
  // The body is valid here, so only the text/plain type can be the cause of the 415.
  EXPECT_EQ(
      http.request("POST", "/api/Client/Login/GenerateOtp", R"({"mobile":"919876543210"})", {}, "text/plain").status,
      415);
  // A known path with the wrong method gives 405, while the unknown path below gives 404.
  EXPECT_EQ(http.request("DELETE", "/api/Client/Login/GenerateOtp", "{}").status, 405);
  EXPECT_EQ(http.request("GET", "/api/Client/Nothing/Here").status, 404);
  EXPECT_EQ(http.raw("GARBAGE\r\n\r\n").status, 400);
  // A header block that is too long gets the same 413 as a body that is too long.
  EXPECT_EQ(http.raw("GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n").status, 413);
  EXPECT_EQ(http.request("GET", "/healthz").status, 200) << "and it goes on serving";
}

// Connections past the cap are closed at once; a closed one makes room for the next.
TEST(BackendConnectionCapE2eTest, ConnectionsPastTheCapAreClosedUntilOneEnds) {
  tp::test::TempFolder folder;
  BackendProcess backend(folder.path(), {"--max-connections", "2"});
  // Held by pointer so that the test can end this connection early with reset() while the other
  // clients stay open.
  auto first = std::make_unique<HttpTestClient>(backend.port());
  HttpTestClient second(backend.port());
  // A client connects on its first request and not when it is built, so these two requests are
  // what fill the two places.
  ASSERT_EQ(first->request("GET", "/healthz").status, 200);
  ASSERT_EQ(second.request("GET", "/healthz").status, 200);
  HttpTestClient third(backend.port());
  // The client tries twice, each time on a new connection, before it gives up with an empty reply,
  // which reads as status 0.
  EXPECT_EQ(third.request("GET", "/healthz").status, 0) << "a third connection is closed unanswered";
  first.reset();
  // The server notices the closed socket a little later than reset() returns, so the third client
  // asks again every 20 ms instead of once.
  EXPECT_TRUE(tp::test::pollUntil([&] { return third.request("GET", "/healthz").status == 200; },
                                  [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }))
      << "the first one's end made room";
  EXPECT_EQ(second.request("GET", "/healthz").status, 200) << "open connections are served throughout";
  EXPECT_NE(backend.log().find("2 connections open: new connections are closed"), std::string::npos);
}

TEST_F(BackendE2eTest, TheServerApiTakesOnlyItsSecret) {
  HttpTestClient http(backend.port());
  const std::string token = signIn(http);
  // Signing in has created player 100001, so the 401 is about the missing secret and not a missing
  // player. A valid player token is refused in the same way on the next line.
  EXPECT_EQ(http.request("GET", "/server/v1/players/100001").status, 401);
  EXPECT_EQ(http.request("GET", "/server/v1/players/100001", "", {{"Authorization", "Bearer " + token}}).status, 401);
  const std::vector<std::pair<std::string, std::string>> server{
      {"Authorization", std::string("Bearer ") + kProcessServerSecret}};
  const auto player = http.request("GET", "/server/v1/players/100001", "", server);
  ASSERT_EQ(player.status, 200);
  EXPECT_EQ(parse(player).at("balance").as_string(), "0.00");
  // A stake of 0.00 is accepted from an empty wallet. The 8.00 stake below is more than the
  // balance of 0.00 and gets 402; it uses another game id, so the first entry cannot affect it.
  const auto entry = http.request("POST", "/server/v1/games/t1-g1/entries",
                                  R"({"userId":"100001","amount":"0.00","currency":"INR"})", server);
  EXPECT_EQ(entry.status, 200) << entry.body;
  EXPECT_EQ(http.request("POST", "/server/v1/games/t1-g2/entries",
                         R"({"userId":"100001","amount":"8.00","currency":"INR"})", server)
                .status,
            402);
}

TEST(BackendProgramTest, HelpListsEverySettingAndSecretsAreNoFlags) {
  tp::test::TempFolder folder;
  // Runs the program to its end and returns the exit code with the output. wait() comes before
  // log() so that the output is complete when it is read.
  const auto run = [&](const std::vector<std::string>& arguments) {
    Corvane::test::ChildProcess process(TP_BACKEND_PROGRAM, arguments, (folder.path() / "out.log").string());
    const int code = process.wait();
    return std::pair{code, process.log()};
  };
  const auto [helpCode, help] = run({"--help"});
  EXPECT_EQ(helpCode, 0);
  // The last three names are keys of the settings file, so the help has to mention them without
  // offering them as flags.
  for (const char* flag : {"--port", "--port-file", "--bind-address", "--database", "--data-folder", "--public-address",
                           "--seed", "--otp-ttl-seconds", "--log-level", "serverSecret", "otpPepper", "adminSecret"})
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  EXPECT_EQ(help.find("--server-secret"), std::string::npos);
  EXPECT_EQ(run({"--server-secret", "0123456789abcdef0123"}).first, 2) << "a secret is no flag";
  EXPECT_EQ(run({"--seed", "some"}).first, 2);
  {
    // The inner block closes the stream, which writes the file out before the program reads it.
    std::ofstream out(folder.path() / "weak.json");
    out << R"({"serverSecret":"short"})";
  }
  const auto [weakCode, weak] = run({"--config", (folder.path() / "weak.json").string()});
  EXPECT_EQ(weakCode, 2);
  // The message has to name the setting that was refused, so that a user can find it.
  EXPECT_NE(weak.find("serverSecret"), std::string::npos);
}

}  // namespace
}  // namespace tp::backend::test
