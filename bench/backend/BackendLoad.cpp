// tp-backend-load: the back end's load driver.
//   setup: signs players in through the OTP outbox, gives each a deposit, writes "userId token" lines;
//   run:   keeps C kept-alive connections busy with one endpoint for S seconds and prints one RESULT line:
//          requests per server CPU-second (from /proc/PID/stat), p50/p99 latency and failed requests.
// The server secret of the entry-fee endpoint comes from the TP_SERVER_SECRET environment variable.

#include "tests/backend/HttpTestClient.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Reads "--name value" pairs from argv[2] on, since argv[1] holds the mode. A name without a value
// at the end is dropped, and a repeated name keeps its last value. The callers look names up with
// operator[], so an absent option reads as an empty string.
std::map<std::string, std::string> options(int argc, char** argv) {
  std::map<std::string, std::string> out;
  for (int i = 2; i + 1 < argc; i += 2) out[argv[i]] = argv[i + 1];
  return out;
}

// Scans the whole outbox, whose lines hold tab-separated fields with the mobile second and the
// code after it. Later matches overwrite earlier ones, so the newest code wins; an empty string
// means that no line matched.
std::string lastCode(const std::string& outbox, const std::string& mobile) {
  std::ifstream in(outbox);
  std::string line, code;
  while (std::getline(in, line)) {
    const auto first = line.find('\t');
    // Without a first tab, first + 1 wraps to 0 and this search finds nothing either, so the test
    // below rejects the line. For "x", a tab, "918000010000", a tab and a code, first is 1 and
    // second 14, which leaves the 12 characters of the mobile.
    const auto second = line.find('\t', first + 1);
    if (first != std::string::npos && second != std::string::npos &&
        line.substr(first + 1, second - first - 1) == mobile)
      code = line.substr(second + 1);
  }
  return code;
}

// Takes the players through login and deposit one after another on a single client. Each step
// needs the answer of the one before: the code from the outbox, then the token, the order id and
// the page's nonce. The first failed deposit ends the set-up with 1.
int setup(std::map<std::string, std::string> o) {
  const int port = std::stoi(o["--port"]);
  const int users = std::stoi(o["--users"]);
  tp::backend::test::HttpTestClient http(port);
  std::ofstream out(o["--out"]);
  for (int i = 0; i < users; ++i) {
    // Adding 10000 keeps the suffix at five digits for the first 90000 players: player 0 gets
    // 918000010000, player 1 gets 918000010001.
    const std::string mobile = "9180000" + std::to_string(10000 + i);
    http.request("POST", "/api/Client/Login/GenerateOtp", R"({"mobile":")" + mobile + R"("})");
    const auto in = boost::json::parse(http.request("POST", "/api/Client/Login/VerifyOtp",
                                                    R"({"mobile":")" + mobile + R"(","otp":")" +
                                                        lastCode(o["--outbox"], mobile) + R"(","referralCode":""})")
                                           .body);
    // at() and as_string() throw when the field is absent or of another type, so a refused login
    // stops the set-up here.
    const std::string userId(in.at("userId").as_string());
    const std::string token(in.at("token").as_string());
    const std::vector<std::pair<std::string, std::string>> auth{{"Authorization", "Bearer " + token}};
    const auto order = boost::json::parse(http.request("POST", "/api/Client/Orders/CreateOrder",
                                                       R"({"userId":")" + userId + R"(","amount":50000.0})", auth)
                                              .body);
    const std::string id = std::to_string(order.at("orderId").as_int64());
    const auto page =
        http.request("GET", "/pay?OrderNo=" + id + "&TotalAmount=50000&CustomerName=B&MobileNo=" + mobile, "", {}, "");
    const auto at = page.body.find("name=\"nonce\" value=\"");
    if (at == std::string::npos) {
      std::cerr << "setup: no payment page for " << mobile << "\n";
      return 1;
    }
    // The searched text is 20 characters long, so at + 20 is the first character of the nonce, and
    // the next 32 characters are sent back with the order.
    const auto paid = http.request("POST", "/pay/confirm", "OrderNo=" + id + "&nonce=" + page.body.substr(at + 20, 32),
                                   {}, "application/x-www-form-urlencoded");
    if (paid.status != 200) {
      std::cerr << "setup: deposit failed for " << mobile << "\n";
      return 1;
    }
    // Written only once the deposit went through, so each line stands for a funded player. The
    // space between the two fields is what run() splits on.
    out << userId << " " << token << "\n";
  }
  return 0;
}

// CPU seconds (user + system) the process has used so far.
double cpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The second field is the program name in parentheses and may itself hold spaces or parentheses,
  // so counting starts after the last ')'. Skipping two characters lands on field 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  // Drops fields 3 to 13, which leaves the stream at field 14, the user time, followed by field
  // 15, the system time. Both are in clock ticks: 250 + 50 ticks at 100 a second make 3.0 seconds.
  for (int i = 3; i < 14; ++i) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct User {
  std::string id;
  std::string token;
};

// One kept-alive connection sending its next request as soon as the answer is in.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::io_context& io, tcp::endpoint endpoint, std::string kind, User user, std::string gamePrefix,
             std::string secret, Clock::time_point end)
      : stream_(io),
        endpoint_(endpoint),
        kind_(std::move(kind)),
        user_(std::move(user)),
        gamePrefix_(std::move(gamePrefix)),
        secret_(std::move(secret)),
        end_(end) {}

  // Every handler holds a shared_ptr to the connection, which keeps it alive while an operation is
  // pending; the object must therefore already be owned by a shared_ptr. A failed connect counts
  // as one failure and sends nothing.
  void start() {
    stream_.async_connect(endpoint_, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->fail();
      self->next();
    });
  }

  // One entry for each answer read, whatever its status. Filled on the thread of the connection's
  // context and read by run() only after that thread is joined, so no lock is needed.
  std::vector<double> latenciesMs;
  // Counts answers other than 200 as well as connect, write and read errors. The errors add no
  // latency entry, so they are not part of the printed request count.
  long failed = 0;

 private:
  void next() {
    // The deadline is tested only before sending, so a request already under way is still finished
    // and counted. Returning without a new operation leaves the context without work from this
    // connection, which lets its run() end.
    if (Clock::now() >= end_) return;
    request_ = {};
    request_.version(11);
    request_.keep_alive(true);
    request_.set(http::field::host, "127.0.0.1");
    request_.set(http::field::content_type, "application/json");
    if (kind_ == "read") {
      request_.method(http::verb::get);
      request_.target("/api/Client/GameUsers/GetUserDetails?userId=" + user_.id);
      request_.set(http::field::authorization, "Bearer " + user_.token);
      request_.set("userId", user_.id);
      request_.body() = "{}";
    } else {
      request_.method(http::verb::post);
      // The number makes a new game id for each request. With the tag "a", connection 3 sends its
      // second request to game "ac3n2"; the "n" keeps connection 1's request 11 apart from
      // connection 11's request 1.
      request_.target("/server/v1/games/" + gamePrefix_ + std::to_string(++sequence_) + "/entries");
      request_.set(http::field::authorization, "Bearer " + secret_);
      request_.body() = R"({"userId":")" + user_.id + R"(","amount":"0.01","currency":"INR"})";
    }
    // Sets the length header from the body, so it has to follow the body's assignment.
    request_.prepare_payload();
    // Taken after the request is built, so the latency covers writing it and reading the whole
    // answer, not preparing it.
    sent_ = Clock::now();
    http::async_write(stream_, request_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->fail();
      // The response starts empty for each read, while buffer_ is kept because it may hold bytes
      // received beyond the previous message.
      self->response_ = {};
      http::async_read(self->stream_, self->buffer_, self->response_,
                       [self](beast::error_code ec, std::size_t) { self->onRead(ec); });
    });
  }

  void onRead(beast::error_code ec) {
    if (ec) return fail();
    latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent_).count());
    if (response_.result_int() != 200) ++failed;
    next();
  }

  // Starts no further operation, so a connection with a transport error stays idle for the rest of
  // the run.
  void fail() { ++failed; }

  beast::tcp_stream stream_;
  tcp::endpoint endpoint_;
  std::string kind_;
  User user_;
  std::string gamePrefix_;
  std::string secret_;
  Clock::time_point end_;
  http::request<http::string_body> request_;
  http::response<http::string_body> response_;
  beast::flat_buffer buffer_;
  Clock::time_point sent_;
  long sequence_ = 0;
};

int run(std::map<std::string, std::string> o) {
  const int port = std::stoi(o["--port"]);
  const int pid = std::stoi(o["--pid"]);
  const int connections = std::stoi(o["--connections"]);
  const double seconds = std::stod(o["--seconds"]);
  const int threads = o.count("--threads") ? std::stoi(o["--threads"]) : 4;
  const std::string kind = o["--kind"];
  const char* secret = std::getenv("TP_SERVER_SECRET");
  std::vector<User> users;
  {
    std::ifstream in(o["--users"]);
    User u;
    while (in >> u.id >> u.token) users.push_back(u);
  }
  // The comma operator prints the message and then yields 1 as the exit status.
  if (users.empty()) return std::cerr << "run: no users\n", 1;
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
  // One deadline shared by all connections, fixed before they are created, so creating and
  // connecting them uses up part of the requested seconds.
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // Declared before the connections so that it is destroyed after them: their sockets belong to
  // these contexts.
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<std::shared_ptr<Connection>> all;
  // Each context is run by exactly one thread, so the handlers of a connection never overlap and
  // its members need no strand or lock.
  for (int t = 0; t < threads; ++t) contexts.push_back(std::make_unique<asio::io_context>());
  for (int c = 0; c < connections; ++c) {
    // Connections are dealt out in turn: with 4 threads and 3 users, connection 5 runs on context
    // 1 as user 2. Users are shared when there are fewer of them than connections.
    auto connection =
        std::make_shared<Connection>(*contexts[c % threads], endpoint, kind, users[c % users.size()],
                                     o["--tag"] + "c" + std::to_string(c) + "n", secret ? secret : "", end);
    all.push_back(connection);
  }
  const double cpuBefore = cpuSeconds(pid);
  const auto started = Clock::now();
  // The connects are queued before the workers start, because run() returns at once on a context
  // without work.
  for (auto& c : all) c->start();
  std::vector<std::thread> workers;
  for (auto& io : contexts) workers.emplace_back([&io] { io->run(); });
  for (auto& w : workers) w.join();
  // Measured rather than taken from the option, since the last answers may come in after the
  // deadline.
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  const double cpu = cpuSeconds(pid) - cpuBefore;
  std::vector<double> latencies;
  long failed = 0;
  for (auto& c : all) {
    latencies.insert(latencies.end(), c->latenciesMs.begin(), c->latenciesMs.end());
    failed += c->failed;
  }
  std::sort(latencies.begin(), latencies.end());
  // Picks from the sorted list by position, capped at the last entry: of 200 latencies, p50 is
  // index 100 and p99 index 198. Without any answer it gives 0.
  const auto at = [&](double q) {
    return latencies.empty()
               ? 0.0
               : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))];
  };
  // The rates are based on answers read, including those with a failing status. A run too short to
  // use one clock tick of CPU prints 0 per CPU-second instead of dividing by zero.
  std::printf(
      "RESULT kind=%s connections=%d requests=%zu failed=%ld rps=%.0f cpu_s=%.2f per_cpu_s=%.0f p50_ms=%.2f "
      "p99_ms=%.2f\n",
      kind.c_str(), connections, latencies.size(), failed, latencies.size() / elapsed, cpu,
      cpu > 0 ? latencies.size() / cpu : 0.0, at(0.50), at(0.99));
  return 0;
}

}  // namespace

// An absent or unknown mode prints the usage and returns 2, which keeps it apart from the 1 of a
// set-up or run that failed.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "setup") return setup(options(argc, argv));
  if (mode == "run") return run(options(argc, argv));
  std::cerr << "usage: tp-backend-load setup --port P --outbox FILE --users N --out FILE\n"
               "       tp-backend-load run --port P --pid PID --kind read|write --connections C --seconds S "
               "--users FILE [--threads T] [--tag TEXT]\n";
  return 2;
}
