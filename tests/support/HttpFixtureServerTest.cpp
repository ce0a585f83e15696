/*
 * Drives the fixture server with a real CurlHttpClient over loopback and checks both sides: the
 * answer the client sees and the request the server recorded. The fixture's fetch() sends one
 * request and polls until it is done, so each test reads as a plain sequence. The last test needs
 * no server: it fills a RecordedRequest by hand to check its readers.
 */
#include "engine/services/system/CurlHttpClient.hpp"
#include "tests/support/HttpFixtureServer.hpp"
#include "tests/support/PollUntil.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using tp::engine::CurlHttpClient;
using tp::engine::HttpRequest;
using tp::engine::HttpTransfer;
using tp::test::HttpFixtureServer;

class HttpFixtureServerTest : public ::testing::Test {
 protected:
  std::shared_ptr<HttpTransfer> fetch(const std::string& method, const std::string& path, std::string body = {}) {
    HttpRequest request;
    request.method = method;
    request.url = server_.url(path);
    request.body = std::move(body);
    auto transfer = client_.send(request);
    // A wait that runs out fails the test but still returns the unfinished transfer, since
    // ASSERT_TRUE cannot be used in a function that returns a value.
    EXPECT_TRUE(tp::test::pollUntil([&] { return transfer->isDone(); },
                                    [&] {
                                      client_.waitForActivity(0.02);
                                      client_.poll();
                                    }));
    return transfer;
  }

  HttpFixtureServer server_;
  // This clock stands at 0, so a slow reply cannot run into a time-out counted on it; pollUntil's
  // ten real seconds are the bound.
  CurlHttpClient client_{[] { return 0.0; }};
};

TEST_F(HttpFixtureServerTest, AnswersAsScriptedWithHeadersAndJsonByDefault) {
  server_.on("POST", "/api/Client/Login/VerifyOtp").reply(200, R"({"status":true})").header("X-Trace", "7");
  server_.on("GET", "/page").reply(200, "<p>").header("Content-Type", "text/html");
  auto json = fetch("POST", "/api/Client/Login/VerifyOtp", "{}");
  EXPECT_EQ(json->responseCode(), 200);
  EXPECT_EQ(json->text(), R"({"status":true})");
  // Asks in lower case on purpose: header names match whatever their case.
  EXPECT_EQ(json->responseHeader("content-type"), "application/json");
  EXPECT_EQ(json->responseHeader("X-Trace"), "7");
  EXPECT_EQ(fetch("GET", "/page")->responseHeader("Content-Type"), "text/html");
}

TEST_F(HttpFixtureServerTest, AnUnscriptedPathOrMethodAnswers404AndIsStillRecorded) {
  server_.on("GET", "/only-get").reply(200, "ok");
  auto wrongMethod = fetch("POST", "/only-get", "x");
  EXPECT_EQ(wrongMethod->responseCode(), 404);
  EXPECT_EQ(wrongMethod->text(), "no route for POST /only-get");
  EXPECT_EQ(fetch("GET", "/missing?q=1")->responseCode(), 404);
  ASSERT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(server_.lastRequest().path, "/missing");
  EXPECT_EQ(server_.lastRequest().query, "q=1");
  // Routes are keyed by method and path together, so the POST to this path did not count as a hit
  // on the GET route.
  EXPECT_EQ(server_.on("GET", "/only-get").hits(), 0);
}

TEST_F(HttpFixtureServerTest, ScriptingAgainChangesLaterAnswersAndRequestsCanBeFiltered) {
  auto& route = server_.on("GET", "/api/Client/Messages/GetMessages").reply(500, "down");
  EXPECT_EQ(fetch("GET", "/api/Client/Messages/GetMessages")->responseCode(), 500);
  // Uses the reference from the first on() call, which still leads to the live route.
  route.reply(200, "[]");
  EXPECT_EQ(fetch("GET", "/api/Client/Messages/GetMessages")->text(), "[]");
  fetch("GET", "/elsewhere");
  // Two hits, not three: "/elsewhere" has no route and shows up in the request list alone.
  EXPECT_EQ(route.hits(), 2);
  EXPECT_EQ(server_.requestsTo("GET", "/api/Client/Messages/GetMessages").size(), 2u);
  server_.clearRequests();
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_THROW((void)server_.lastRequest(), std::out_of_range);
}

TEST_F(HttpFixtureServerTest, ADelayedAnswerComesNoSoonerThanItsDelay) {
  server_.on("GET", "/late").reply(200, "late").delay(0.25);
  const auto start = std::chrono::steady_clock::now();
  auto transfer = fetch("GET", "/late");
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(transfer->text(), "late");
  // Only the lower bound is checked, as a busy machine may add any amount of time.
  EXPECT_GE(waited.count(), 0.25);
}

TEST(RecordedRequest, ReadsQueryKeysAndMultipartBodies) {
  tp::test::RecordedRequest request;
  // Covers an escaped plus, which must stay '+' while a bare '+' becomes a space, and a key with
  // an empty value beside one with no '='.
  request.query = "userId=u%2B1&name=A+B&empty=&flag";
  request.headers = {{"content-type", "multipart/form-data; boundary=\"xyz\""}};
  // The photo's bytes hold a line break followed by "--xy", a near miss of the boundary "--xyz",
  // which must not end the part.
  request.body =
      "--xyz\r\nContent-Disposition: form-data; name=\"userId\"\r\n\r\nu-1\r\n"
      "--xyz\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"a b.png\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG\r\n--xy\r\n"
      "--xyz--\r\n";
  EXPECT_EQ(request.queryParam("userId"), "u+1");
  EXPECT_EQ(request.queryParam("name"), "A B");
  EXPECT_EQ(request.queryParam("empty"), "");
  // A key without '=' reads as an empty string, unlike a missing key, which gives nothing.
  EXPECT_EQ(request.queryParam("flag"), "");
  EXPECT_EQ(request.queryParam("missing"), std::nullopt);
  EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=\"xyz\"");
  const auto parts = request.parts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "userId");
  EXPECT_EQ(parts[0].body, "u-1");
  EXPECT_EQ(request.part("photo")->filename, "a b.png");
  EXPECT_EQ(request.part("photo")->contentType, "image/png");
  EXPECT_EQ(request.part("photo")->body, "\x89PNG\r\n--xy");
  EXPECT_EQ(request.part("nothing"), std::nullopt);
}

}  // namespace
