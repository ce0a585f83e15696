/*
 * Runs the HTTP client against a scripted fixture server and checks what is sent, how transfers
 * end, and what downloads leave on disk. Calling send starts a transfer, while results and
 * callbacks arrive from poll, so the tests poll either until a condition holds or exactly once
 * where the moment matters. Time-outs follow a clock value that the tests set by hand. The result
 * says how the transfer itself went, so an HTTP error status still counts as Success and is read
 * from the response code.
 */
#include "engine/services/system/CurlHttpClient.hpp"
#include "tests/support/HttpFixtureServer.hpp"
#include "tests/support/PollUntil.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using tp::engine::CurlHttpClient;
using tp::engine::HttpRequest;
using tp::engine::HttpResult;
using tp::engine::HttpTransfer;
using tp::engine::MultipartForm;

class CurlHttpClientTest : public ::testing::Test {
 protected:
  // Polls the client as a frame loop would, until `done` or a generous real-time bound.
  bool pollUntil(const std::function<bool()>& done) {
    return tp::test::pollUntil(done, [this] {
      // Waiting briefly for network activity keeps the loop from spinning between polls.
      client_.waitForActivity(0.02);
      client_.poll();
    });
  }
  // Returns false if the real-time bound runs out first, so callers assert on it before they read
  // the result.
  bool finish(const std::shared_ptr<HttpTransfer>& transfer) {
    return pollUntil([&] { return transfer->isDone(); });
  }
  // Keeps polling the client while it waits, since the request needs those polls to go out.
  bool serverHas(std::size_t count) {
    return pollUntil([&] { return server_.requests().size() >= count; });
  }
  static HttpRequest get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
  }
  static HttpRequest post(std::string url, MultipartForm form) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.form = std::move(form);
    return request;
  }
  // Reads in binary so that bytes compare exactly. A file that cannot be opened gives an empty
  // string, the same as an empty file.
  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  double now_ = 0;  // the virtual clock the client's time-outs run on
  // Declared before the client, so the client is destroyed first, while the server still exists.
  tp::test::HttpFixtureServer server_;
  CurlHttpClient client_{[this] { return now_; }};
};

TEST_F(CurlHttpClientTest, EveryMethodSendsItsHeadersBodyAndQuery) {
  for (const std::string method : {"GET", "POST", "PUT", "DELETE"}) {
    SCOPED_TRACE(method);
    // Drops the previous method's request, so that lastRequest can only belong to this round.
    server_.clearRequests();
    server_.on(method, "/api/Client/Stats/GetStats").reply(200, R"({"status":true})");
    HttpRequest request;
    request.method = method;
    // The user id is percent-encoded here and compared decoded below: "u%2017" is "u", a space and
    // "17".
    request.url = server_.url("/api/Client/Stats/GetStats?userId=u%2017&page=2");
    request.headers = {
        {"Content-Type", "application/json"}, {"Authorization", "Bearer t0k"}, {"userId", "u 17"}, {"X-Empty", ""}};
    request.body = "{}";
    auto transfer = client_.send(request);
    ASSERT_TRUE(finish(transfer));
    EXPECT_EQ(transfer->result(), HttpResult::Success) << transfer->error();
    EXPECT_EQ(transfer->responseCode(), 200);
    EXPECT_EQ(transfer->text(), R"({"status":true})");
    const auto received = server_.lastRequest();
    EXPECT_EQ(received.method, method);
    EXPECT_EQ(received.path, "/api/Client/Stats/GetStats");
    EXPECT_EQ(received.queryParam("userId"), "u 17");
    EXPECT_EQ(received.queryParam("page"), "2");
    EXPECT_EQ(received.header("content-type"), "application/json");
    EXPECT_EQ(received.header("Authorization"), "Bearer t0k");
    EXPECT_EQ(received.header("userId"), "u 17");
    // libcurl removes a header written as a name and colon with nothing after it, so an empty
    // value needs its special form to be sent. The comparison fails if the header is missing, as
    // an absent value does not equal an empty one.
    EXPECT_EQ(received.header("X-Empty"), "");
    // libcurl can add this header by itself when it sends a body, and then holds the body back for
    // the server's go-ahead.
    EXPECT_FALSE(received.header("Expect").has_value());
    EXPECT_EQ(received.body, "{}");
  }
}

TEST_F(CurlHttpClientTest, ErrorStatusesArriveWithTheirCodeAndText) {
  struct Case {
    int status;
    const char* body;
  };
  for (const Case& c : {Case{404, "not here"}, Case{500, "boom"}, Case{401, ""}}) {
    server_.on("GET", "/status").reply(c.status, c.body);
    auto transfer = client_.send(get(server_.url("/status")));
    ASSERT_TRUE(finish(transfer));
    // A complete response arrived, which is all that Success means; the status is left for the
    // caller to judge.
    EXPECT_EQ(transfer->result(), HttpResult::Success);
    EXPECT_EQ(transfer->responseCode(), c.status);
    EXPECT_EQ(transfer->text(), c.body);
  }
  // No reply was scripted for this path, and the server answers such requests with 404.
  auto unscripted = client_.send(get(server_.url("/nothing")));
  ASSERT_TRUE(finish(unscripted));
  EXPECT_EQ(unscripted->responseCode(), 404);
}

TEST_F(CurlHttpClientTest, MultipartFormCarriesFieldsInOrderAndTheFilePart) {
  tp::test::TempFolder folder;
  const auto photo = folder.path() / "passbook.jpg";
  // The length is explicit because the data contains a zero byte, at which construction from a
  // plain literal would stop. The 31 covers the 30 written bytes and the literal's closing zero,
  // so a change to the text needs a new count. The line breaks and dashes resemble a part
  // delimiter, which shows that parts are split at the real boundary alone.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\r\n--not-a-boundary\r\n\xff", 31);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the client reads it.
  std::ofstream(photo, std::ios::binary) << bytes;
  server_.on("POST", "/api/Client/GameUsers/UpdateUserAccountDetails").reply(200, R"({"status":true})");

  MultipartForm form;
  form.fields = {{"userId", "u-1"}, {"accountHolder", "A. Kumar"}, {"upiId", "a@upi"}};
  form.file = MultipartForm::File{"photo", "passbook.jpg", "image/png", photo.string(), {}};
  auto transfer = client_.send(post(server_.url("/api/Client/GameUsers/UpdateUserAccountDetails"), form));
  ASSERT_TRUE(finish(transfer));
  EXPECT_EQ(transfer->responseCode(), 200);

  const auto parts = server_.lastRequest().parts();
  // Three fields and the file, which comes last.
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].name, "userId");
  EXPECT_EQ(parts[0].body, "u-1");
  EXPECT_EQ(parts[1].name, "accountHolder");
  EXPECT_EQ(parts[1].body, "A. Kumar");
  EXPECT_EQ(parts[2].name, "upiId");
  EXPECT_TRUE(parts[2].filename.empty());
  EXPECT_EQ(parts[3].name, "photo");
  EXPECT_EQ(parts[3].filename, "passbook.jpg");
  EXPECT_EQ(parts[3].contentType, "image/png");
  EXPECT_EQ(parts[3].body, bytes);
}

TEST_F(CurlHttpClientTest, AFilePartThatCannotBeReadEndsAsFileErrorWithoutSending) {
  MultipartForm form;
  form.file = MultipartForm::File{"photo", "x.png", "image/png", "/nonexistent/x.png", {}};
  bool called = false;
  auto request = post(server_.url("/upload"), form);
  request.onDone = [&](const HttpTransfer&) { called = true; };
  auto transfer = client_.send(request);
  EXPECT_FALSE(transfer->isDone());  // results come from poll(), never from send()
  // One poll is enough, because the failure is already known and no network is involved.
  client_.poll();
  EXPECT_EQ(transfer->result(), HttpResult::FileError);
  EXPECT_NE(transfer->error().find("/nonexistent/x.png"), std::string::npos);
  EXPECT_TRUE(called);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(CurlHttpClientTest, HeadersAndMethodsThatCouldSmuggleLinesAreRefusedUnsent) {
  struct Case {
    const char* method;
    const char* name;
    const char* value;
  };
  // A line break in a value or method would end its line early and let the rest pass as another
  // header. A space or a colon does not belong in a header name. Each case has to be refused as a
  // whole, not sent in a corrected form.
  for (const Case& c : {Case{"GET", "userId", "u-1\r\nX-Admin: 1"}, Case{"GET", "user Id", "u"},
                        Case{"GET", "userId:", "u"}, Case{"GET\r\nX: y", "userId", "u"}}) {
    SCOPED_TRACE(std::string(c.method) + " " + c.name);
    auto request = get(server_.url("/api/Client/GameUsers/GetUserDetails"));
    request.method = c.method;
    request.headers = {{c.name, c.value}};
    auto transfer = client_.send(request);
    client_.poll();
    EXPECT_EQ(transfer->result(), HttpResult::InvalidRequest);
    EXPECT_FALSE(transfer->error().empty());
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(CurlHttpClientTest, ATransferTimesOutOnTheInjectedClockOnly) {
  server_.on("GET", "/slow").never();
  int calls = 0;
  auto request = get(server_.url("/slow"));
  request.timeoutSeconds = 10;
  request.onDone = [&](const HttpTransfer&) { ++calls; };
  auto transfer = client_.send(request);
  // Makes sure the request is truly under way before the clock moves, so that the time-out hits a
  // running transfer.
  ASSERT_TRUE(serverHas(1));
  now_ = 9.99;
  client_.poll();
  EXPECT_FALSE(transfer->isDone());
  // The transfer began at 0 with a limit of 10, and the limit itself counts as expired: 9.99 goes
  // on, 10.0 ends.
  now_ = 10.0;
  client_.poll();
  EXPECT_EQ(transfer->result(), HttpResult::TimedOut);
  // No response arrived, so there is no status to report.
  EXPECT_EQ(transfer->responseCode(), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(client_.activeCount(), 0u);
  // A further poll must not report the finished transfer again.
  client_.poll();
  EXPECT_EQ(calls, 1);
}

TEST_F(CurlHttpClientTest, AbortEndsARunningTransferAtTheNextPoll) {
  server_.on("GET", "/hang").never();
  auto transfer = client_.send(get(server_.url("/hang")));
  ASSERT_TRUE(serverHas(1));
  transfer->abort();
  // abort only marks the transfer; the next poll ends it and frees its place in the active count.
  EXPECT_FALSE(transfer->isDone());
  client_.poll();
  EXPECT_EQ(transfer->result(), HttpResult::Aborted);
  EXPECT_EQ(client_.activeCount(), 0u);
}

TEST_F(CurlHttpClientTest, TwoTransfersRunAtOnce) {
  // Both replies are held before their first body byte, so the order in which they finish is
  // decided by the releases below.
  server_.on("GET", "/a").reply(200, "first").holdAfter(0);
  server_.on("GET", "/b").reply(200, "second").holdAfter(0);
  auto a = client_.send(get(server_.url("/a")));
  auto b = client_.send(get(server_.url("/b")));
  // Both requests reach the server while neither has been answered.
  ASSERT_TRUE(serverHas(2));
  EXPECT_FALSE(a->isDone());
  EXPECT_FALSE(b->isDone());
  // The second request is released first, which would hang if transfers were handled one after
  // another.
  server_.on("GET", "/b").release();
  ASSERT_TRUE(finish(b));
  EXPECT_FALSE(a->isDone());
  server_.on("GET", "/a").release();
  ASSERT_TRUE(finish(a));
  EXPECT_EQ(a->text(), "first");
  EXPECT_EQ(b->text(), "second");
}

TEST_F(CurlHttpClientTest, ADownloadReportsProgressAndReplacesTheFileOnlyWhenComplete) {
  tp::test::TempFolder folder;
  const auto target = folder.path() / "data" / "Tavrel Paplu.apk";
  std::filesystem::create_directories(target.parent_path());
  std::ofstream(target) << "old package";
  std::string package(256 * 1024, '\0');
  // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating, so
  // zero bytes and line breaks are part of the data.
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7);
  // Holding after 64 of 256 KiB freezes the download at a quarter, which is the 0.25 expected
  // below.
  server_.on("GET", "/pkg").reply(200, package).header("Content-Type", "application/octet-stream").holdAfter(64 * 1024);

  auto request = get(server_.url("/pkg"));
  request.downloadPath = target.string();
  auto transfer = client_.send(request);
  ASSERT_TRUE(pollUntil([&] { return transfer->downloadedBytes() >= 64 * 1024; }));
  EXPECT_FALSE(transfer->isDone());
  EXPECT_DOUBLE_EQ(transfer->downloadProgress(), 0.25);
  EXPECT_EQ(readFile(target), "old package");  // the partial bytes go beside it
  server_.on("GET", "/pkg").release();
  ASSERT_TRUE(finish(transfer));
  EXPECT_EQ(transfer->result(), HttpResult::Success);
  EXPECT_DOUBLE_EQ(transfer->downloadProgress(), 1.0);
  // The body went to the file, so none of it is kept as text.
  EXPECT_TRUE(transfer->text().empty());
  EXPECT_EQ(readFile(target), package);
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
}

TEST_F(CurlHttpClientTest, ADownloadMakesItsFolderAndAnUnwritableTargetIsAFileError) {
  tp::test::TempFolder folder;
  server_.on("GET", "/pkg").reply(200, "bytes");
  auto request = get(server_.url("/pkg"));
  // The "data" folder does not exist yet, and the client has to create it.
  request.downloadPath = (folder.path() / "data" / "Tavrel Paplu.apk").string();
  auto made = client_.send(request);
  ASSERT_TRUE(finish(made));
  EXPECT_EQ(made->result(), HttpResult::Success);
  EXPECT_EQ(readFile(request.downloadPath), "bytes");

  std::ofstream(folder.path() / "file") << "x";
  // "file" is a regular file, so no folder can be made at that place and the download cannot open
  // its target.
  request.downloadPath = (folder.path() / "file" / "pkg.apk").string();
  auto blocked = client_.send(request);
  client_.poll();
  EXPECT_EQ(blocked->result(), HttpResult::FileError);
  EXPECT_NE(blocked->error().find("pkg.apk"), std::string::npos);
}

TEST_F(CurlHttpClientTest, AnAbortedDownloadKeepsTheOldFileAndLeavesNoPart) {
  tp::test::TempFolder folder;
  const auto target = folder.path() / "pkg.apk";
  std::ofstream(target) << "old package";
  server_.on("GET", "/pkg").reply(200, std::string(100'000, 'x')).holdAfter(10'000);
  auto request = get(server_.url("/pkg"));
  request.downloadPath = target.string();
  auto transfer = client_.send(request);
  // Some bytes must have arrived before the abort, or there would be no partial file to clean up.
  ASSERT_TRUE(pollUntil([&] { return transfer->downloadedBytes() >= 10'000; }));
  transfer->abort();
  client_.poll();
  EXPECT_EQ(transfer->result(), HttpResult::Aborted);
  EXPECT_EQ(readFile(target), "old package");
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
}

TEST_F(CurlHttpClientTest, ARefusedConnectionAndAForbiddenSchemeAreConnectionErrors) {
  std::string closedUrl;
  {
    // The server lives only in this block, so afterwards its address is well formed but nothing
    // listens there.
    tp::test::HttpFixtureServer gone;
    closedUrl = gone.url("/x");
  }
  // A scheme the client does not allow ends in the same way as a refused connection, with an error
  // text and no content.
  for (const std::string& url : {closedUrl, std::string("file:///etc/passwd")}) {
    SCOPED_TRACE(url);
    auto transfer = client_.send(get(url));
    ASSERT_TRUE(finish(transfer));
    EXPECT_EQ(transfer->result(), HttpResult::ConnectionError);
    EXPECT_FALSE(transfer->error().empty());
    EXPECT_TRUE(transfer->text().empty());
  }
}

}  // namespace
