/*
 * Routes each request to its endpoint, checks sessions and builds the answers clients get. Most
 * requests are answered on the calling thread through handle and route, with an Exchange holding
 * what was parsed for that request. The table server's money writes are instead queued and run by
 * one writer thread as a batch, and answered only after the batch's commit. The queue and the stop
 * flag are guarded by queueLock_. The constructor dereferences its parsed amounts and offset
 * directly, so the settings must be validated first.
 */
#include "backend/service/Backend.hpp"

#include "backend/core/Crypto.hpp"
#include "backend/service/detail/Exchange.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <spdlog/spdlog.h>

#include <cctype>
#include <ctime>
#include <fstream>

namespace tp::backend {

namespace APIClasses = Velmora::APIClasses;

// --- answers ---

namespace answer {

// The HTTP status is 200 even when status is false: callers of the client API read the outcome
// from the body. error() replaces the status where a real one is wanted.
http::Response envelope(bool status, bool validSession, const std::string& message) {
  APIClasses::BaseOutput output;
  output.status = status;
  output.isValidSession = validSession;
  output.message = message;
  return http::Response::json(200, json::toJson(output));
}

// Works on JSON already serialized without blanks, since a key is matched together with its quotes
// and colon. Numbers change in text only, from 10.5 to 10.50, without passing through a double.
void writeMoneyWithTwoDecimals(std::string& json) {
  static constexpr std::string_view kMoneyKeys[] = {"\"balance\":",         "\"cash\":",         "\"win\":",
                                                    "\"bonus\":",           "\"amount\":",       "\"totalEarnings\":",
                                                    "\"highestEarnings\":", "\"reward\":",       "\"dailyReward\":",
                                                    "\"weeklyReward\":",    "\"monthlyReward\":"};
  std::string out;
  out.reserve(json.size() + 32);
  std::size_t at = 0;
  while (at < json.size()) {
    std::size_t keyLength = 0;
    if (json[at] == '"') {
      for (std::string_view key : kMoneyKeys) {
        // The quote in front and the colon behind make this a whole key: "win": does not match
        // within a longer name. Inside a text value the quotes are escaped, so the backslash
        // before the second one prevents a match.
        if (std::string_view(json).substr(at, key.size()) == key) keyLength = key.size();
      }
    }
    // Not at a money key: one character is copied and the scan moves on.
    if (keyLength == 0) {
      out.push_back(json[at++]);
      continue;
    }
    out.append(json, at, keyLength);
    at += keyLength;
    // Finds the end of the number. If the value is a string or null, nothing is consumed, number
    // stays empty and the value is copied by the next rounds.
    std::size_t end = at;
    while (end < json.size() &&
           (std::isdigit(static_cast<unsigned char>(json[end])) || json[end] == '.' || json[end] == '-'))
      ++end;
    const std::string number = json.substr(at, end - at);
    const auto point = number.find('.');
    // Only a plain decimal gets its decimals completed; text values (reward "₹750") stay as they are.
    if (!number.empty() && number.find_first_not_of("-0123456789.") == std::string::npos &&
        (point == std::string::npos || number.size() - point - 1 <= 2)) {
      out += number;
      // "750" becomes "750.00". In "10.5" the point is at 2, so 4 - 2 - 1 = 1 decimal is present
      // and one zero is added. "10.125" has three decimals and was sent to the other branch
      // unchanged.
      if (point == std::string::npos) out += ".00";
      else out.append(2 - (number.size() - point - 1), '0');
    } else {
      out += number;
    }
    at = end;
  }
  json = std::move(out);
}

http::Response invalidSession() { return envelope(false, false, "Invalid session. Please login again."); }

http::Response error(int httpStatus, const std::string& message) {
  // The session flag stays true, so a refused request does not look like a lost login.
  http::Response r = envelope(false, true, message);
  r.status = httpStatus;
  return r;
}

// Sends the given JSON bare, without the status and session fields that envelope adds.
http::Response apiJson(int httpStatus, const boost::json::value& body) {
  return http::Response::json(httpStatus, boost::json::serialize(body));
}

http::Response apiError(int httpStatus, std::string_view code) {
  return apiJson(httpStatus, boost::json::object{{"error", code}});
}

}  // namespace answer

// --- one exchange ---

const http::FormFields& Backend::Exchange::query() {
  // Parsed on first use and remembered, a failed parse included: the fields are then empty and
  // queryBroken_ tells that apart from a missing query. A '+' stays a plus sign.
  if (!queryRead_) {
    queryRead_ = true;
    auto fields = http::parseForm(request.query, false);
    if (fields) query_ = std::move(*fields);
    else queryBroken_ = true;
  }
  return query_;
}

// Parses once and keeps either the object or the failure, so repeated calls agree. On nullptr
// failure has been filled; otherwise the pointer leads into this Exchange and must not outlive it.
const boost::json::object* Backend::Exchange::jsonBody(http::Response& failure) {
  if (!bodyRead_) {
    bodyRead_ = true;
    if (request.body.empty()) {
      // A request without a body counts as an empty object, whatever its content type, which lets
      // GET endpoints pass the same check in route().
      body_.emplace();
    } else if (!http::isJsonContentType(request.header("Content-Type"))) {
      bodyFailure_ = answer::error(415, "Unsupported content type.");
    } else {
      boost::system::error_code ec;
      boost::json::value parsed = boost::json::parse(request.body, ec);
      // Valid JSON that is not an object, such as an array, is refused like a syntax error.
      if (ec || !parsed.is_object()) bodyFailure_ = answer::error(400, answer::kInvalidRequest);
      else body_ = std::move(parsed.get_object());
    }
  }
  if (bodyFailure_) {
    failure = *bodyFailure_;
    return nullptr;
  }
  return &*body_;
}

// --- the back end ---

Backend::Backend(BackendSettings settings, std::string publicAddress, std::filesystem::path dataFolder,
                 std::string otpPepper, Store& store, WallClock& clock, OtpSender& otpSender)
    : settings_(std::move(settings)),
      publicAddress_(std::move(publicAddress)),
      dataFolder_(std::move(dataFolder)),
      otpPepper_(std::move(otpPepper)),
      store_(store),
      clock_(clock),
      otpSender_(otpSender),
      displayOffsetMinutes_(*parseUtcOffset(settings_.displayUtcOffset)),
      minDeposit_(*parsePaise(settings_.minDeposit)),
      maxDeposit_(*parsePaise(settings_.maxDeposit)),
      minWithdrawal_(*parsePaise(settings_.minWithdrawal)),
      maxWithdrawal_(*parsePaise(settings_.maxWithdrawal)),
      referralReward_(*parsePaise(settings_.referralReward)),
      welcomeBonus_(*parsePaise(settings_.welcomeBonus)),
      requestIdPrefix_(crypto::randomHex(4) + "-") {
  if (!settings_.seatTicketKeyFile.empty()) {
    std::string error;  // validate() read it; it fails here only when the file changed since
    seatTicketKey_ = tickets::SeatTicketKey::fromFile(settings_.seatTicketKeyFile, error);
    if (!seatTicketKey_) throw std::runtime_error(error);
  }
  // The update package named by the version row, hashed once so clients can check a download.
  if (const auto version = store_.latestVersion()) {
    // The configured address takes precedence over the one in the version row.
    const std::string url = settings_.updatePackageUrl.empty() ? version->url : settings_.updatePackageUrl;
    const auto slash = url.rfind('/');
    const std::filesystem::path file =
        dataFolder_ / "downloads" / url.substr(slash == std::string::npos ? 0 : slash + 1);
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened does not stop the start; hash and size just keep their initial
    // values. The package is read into memory whole.
    if (in) {
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      packageSha256_ = crypto::sha256Hex(bytes);
      packageSize_ = static_cast<std::int64_t>(bytes.size());
    }
  }
  // Started last, when every member the loop uses is set and nothing after it can throw while the
  // thread is joinable.
  writer_ = std::thread([this] { writerLoop(); });
}

Backend::~Backend() {
  {
    std::lock_guard guard(queueLock_);
    // Set under the lock, so the writer cannot test the flag, miss the signal and then sleep for
    // good.
    stopping_ = true;
  }
  queueSignal_.notify_all();
  // Waits until the writer has answered all that was still queued.
  if (writer_.joinable()) writer_.join();
}

namespace {

// The table server's money requests, which wait for a group commit.
bool isBatchedWrite(const http::Request& request) {
  // "/server/v1/games/7/entries" with POST qualifies; the same path with GET is answered directly.
  if (request.method != "POST" || !request.path.starts_with("/server/v1/games/")) return false;
  return request.path.ends_with("/entries") || request.path.ends_with("/payouts") || request.path.ends_with("/refunds");
}

}  // namespace

void Backend::handle(http::Request& request, std::function<void(http::Response)> respond) {
  // On this path respond is called before the function returns. Without a server secret the money
  // requests take it too, and route() decides their answer.
  if (!isBatchedWrite(request) || settings_.serverSecret.empty()) return respond(handle(request));
  // Only a request the secret and the limits admit waits for the writer: any other is
  // answered here and takes no place in the queue.
  if (auto refused = admitServerCall(Exchange(request))) {
    // This answer bypasses handle(request, admitted), which otherwise adds the id.
    refused->headers.emplace_back("X-Request-Id", requestIdPrefix_ + std::to_string(nextRequestId_++));
    return respond(std::move(*refused));
  }
  {
    std::lock_guard guard(queueLock_);
    // Both are moved away, so the caller must not use request afterwards. The answer comes later,
    // from the writer thread.
    queue_.push_back({std::move(request), std::move(respond)});
  }
  queueSignal_.notify_one();
}

// Runs on one thread, so batches follow one another. What arrives while a batch commits gathers in
// queue_ and forms the next one.
void Backend::writerLoop() {
  std::vector<QueuedWrite> batch;
  for (;;) {
    {
      std::unique_lock guard(queueLock_);
      queueSignal_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
      // The wait ended with nothing queued, which happens only when stopping; with entries left,
      // the loop serves them first.
      if (queue_.empty()) return;  // stopping, and everything answered
      // Takes the whole queue in one step and leaves the cleared vector in its place, so the lock
      // is held briefly and not during the commit.
      batch.swap(queue_);
    }
    std::vector<http::Response> answers(batch.size());
    try {
      store_.runBatch([&] {
        // handle turns a request's exception into that request's own 500, so it does not leave
        // this lambda and abort the others. The true marks requests that admitServerCall already
        // let through.
        for (std::size_t i = 0; i < batch.size(); ++i) answers[i] = handle(batch[i].request, true);
      });
    } catch (const std::exception& e) {
      // The commit failed: none of the batch holds, and none is answered as done.
      spdlog::error("group commit of {} requests failed: {}", batch.size(), e.what());
      // Overwrites every answer, including those that reported success, because their writes were
      // not committed.
      for (auto& answer : answers) answer = errorAnswer(500);
    }
    // Sent after runBatch has returned, so no caller hears of a success that is not yet committed,
    // and outside the lock, so respond cannot hold up the queue.
    for (std::size_t i = 0; i < batch.size(); ++i) batch[i].respond(std::move(answers[i]));
    batch.clear();
  }
}

// The account update takes a multipart body and gets 6 MiB; other paths get 64 KiB. The path must
// match exactly, as it is not decoded.
std::size_t Backend::bodyLimit(std::string_view path) {
  return path == "/api/Client/GameUsers/UpdateUserAccountDetails" ? 6 * 1024 * 1024 : 64 * 1024;
}

// Any status other than 413 and 400 gives the general 500.
http::Response Backend::errorAnswer(int status) {
  http::Response r;
  switch (status) {
    case 413:
      r = answer::error(413, "Request too large.");
      // The rest of the refused request may still be unread, so the connection cannot be used for
      // another one.
      r.close = true;
      break;
    case 400:
      r = answer::error(400, answer::kInvalidRequest);
      r.close = true;
      break;
    default:
      r = answer::error(500, "Something went wrong. Please try again later.");
      break;
  }
  r.headers.emplace_back("X-Request-Id", requestIdPrefix_ + std::to_string(nextRequestId_++));
  return r;
}

http::Response Backend::handle(http::Request& request) { return handle(request, false); }

http::Response Backend::handle(http::Request& request, bool admitted) {
  // Taken before routing, so the log lines and the header the client sees carry the same id.
  const std::string requestId = requestIdPrefix_ + std::to_string(nextRequestId_++);
  Exchange exchange(request);
  exchange.admitted = admitted;
  http::Response response;
  try {
    response = route(exchange);
  } catch (const std::exception& e) {
    // The answer names only the request id; the log line has the fault.
    spdlog::error("request {} {} {} failed: {}", requestId, request.method, request.path, e.what());
    response = answer::error(500, "Something went wrong. Please try again later.");
  }
  response.headers.emplace_back("X-Request-Id", requestId);
  spdlog::debug("{} {} {} -> {}", requestId, request.method, request.path, response.status);
  return response;
}

namespace {

using Handler = http::Response (Backend::*)(Backend::Exchange&);

}  // namespace

// Client endpoints come from the table, and an unknown name under their prefix ends in 404 there.
// Other paths are tried in order below.
http::Response Backend::route(Exchange& x) {
  const std::string_view path = x.request.path;
  const std::string_view method = x.request.method;
  static constexpr std::string_view kClient = "/api/Client/";
  if (path.starts_with(kClient)) {
    // path is relative to the client prefix; session marks endpoints that run only with a valid
    // login. A new endpoint needs just a row here and its handler.
    struct Endpoint {
      std::string_view path;
      std::string_view method;
      http::Response (Backend::*handler)(Exchange&);
      bool session;
    };
    static constexpr Endpoint kEndpoints[] = {
        {"Login/GenerateOtp", "POST", &Backend::generateOtp, false},
        {"Login/VerifyOtp", "POST", &Backend::verifyOtp, false},
        {"Login/GenerateGuestUser", "POST", &Backend::generateGuestUser, false},
        {"Login/ValidateReferral", "POST", &Backend::validateReferral, false},
        {"Login/Logout", "POST", &Backend::logout, true},
        {"Login/SeatTicket", "POST", &Backend::renewSeatTicket, true},
        {"Utilities/GetLatestVersion", "GET", &Backend::getLatestVersion, false},
        {"GameUsers/GetUserDetails", "GET", &Backend::getUserDetails, true},
        {"GameUsers/UpdateUserDetails", "PUT", &Backend::updateUserDetails, true},
        {"GameUsers/UpdateUserAccountDetails", "POST", &Backend::updateAccount, true},
        {"Stats/GetStats", "GET", &Backend::getStats, true},
        {"Games/GetGameDetails", "GET", &Backend::getGameDetails, true},
        {"Offer/GetOfferDetails", "GET", &Backend::getOfferDetails, true},
        {"Transactions/GetTransactionDetails", "GET", &Backend::getTransactionDetails, true},
        {"Messages/GetMessages", "GET", &Backend::getMessages, true},
        {"Messages/ReadMessage", "PUT", &Backend::readMessage, true},
        {"Messages/DeleteMessage", "DELETE", &Backend::deleteMessage, true},
        {"Queries/GetQueries", "GET", &Backend::getQueries, true},
        {"Queries/CreateQuery", "POST", &Backend::createQuery, true},
        {"Withdrawals/CreateWithdrawal", "POST", &Backend::createWithdrawal, true},
        {"Orders/CreateOrder", "POST", &Backend::createOrder, true},
        {"Orders/UpdateOrder", "PUT", &Backend::updateOrder, true},
    };
    const std::string_view rest = path.substr(kClient.size());
    for (const auto& endpoint : kEndpoints) {
      if (endpoint.path != rest) continue;
      // The path exists but not with this method, hence 405 and not 404. Each path has one row, so
      // the search can end here.
      if (endpoint.method != method) return answer::error(405, "Method not allowed.");
      // The account update is recognised by its handler and gets its body unparsed, since
      // multipart text would fail the JSON check.
      const bool multipart = endpoint.handler == &Backend::updateAccount;
      http::Response failure;
      // Body and query are checked before the session, so a malformed request is refused as such
      // even without a login.
      if (!multipart && !x.jsonBody(failure)) return failure;
      if (x.queryBroken()) return answer::refusal(answer::kInvalidRequest);
      if (endpoint.session) {
        // The bearer token names the user; every userId the request carries is a claim.
        const std::string_view authorization = x.request.header("Authorization");
        // "Bearer " has 7 characters, so a size of 7 or less means the token is empty.
        if (!authorization.starts_with("Bearer ") || authorization.size() <= 7) return answer::invalidSession();
        // Sessions are looked up by the SHA-256 of the token, not by the token itself.
        x.session = store_.findSession(crypto::sha256Hex(authorization.substr(7)), clock_.nowMs());
        if (!x.session) return answer::invalidSession();
        const std::string self = std::to_string(x.session->userId);
        const std::string_view headerClaim = x.request.header("userId");
        // An absent header is accepted, as the token already identifies the user; one that names
        // somebody else is refused. The query's userId follows the same rule.
        if (!headerClaim.empty() && headerClaim != self) return answer::invalidSession();
        if (const std::string* queryClaim = x.queryValue("userId"); queryClaim && *queryClaim != self)
          return answer::invalidSession();
      }
      return (this->*endpoint.handler)(x);
    }
    return answer::error(404, "Not found.");
  }

  // Runs the handler only for the wanted method, for single paths outside the table.
  const auto only = [&](std::string_view wanted, Handler handler) {
    return method == wanted ? (this->*handler)(x) : answer::error(405, "Method not allowed.");
  };
  // With the simulator off these paths are not known at all and fall through to the final 404.
  if (settings_.paymentSimulator) {
    if (path == "/pay") return only("GET", &Backend::paymentPage);
    if (path == "/pay/confirm") return only("POST", &Backend::paymentConfirm);
    if (path == "/pay/cancel") return only("POST", &Backend::paymentCancel);
  }
  // Needs no session and does not touch the store, so it shows only that the process answers.
  if (path == "/healthz") {
    if (method != "GET") return answer::error(405, "Method not allowed.");
    return http::Response::json(200, R"({"status":"ok"})");
  }
  if (path.starts_with("/downloads/")) {
    if (method != "GET") return answer::error(405, "Method not allowed.");
    // 11 is the length of "/downloads/", so download gets the bare name. The same cut below
    // removes "/server/v1/" with 11 and "/admin/v1/" with 10 characters.
    return download(x, path.substr(11));
  }
  if (path == "/" || path == "/privacy-policy.html" || path == "/term-condition.html") {
    if (method != "GET") return answer::error(405, "Method not allowed.");
    return sitePage(x, path);
  }
  if (path.starts_with("/server/v1/")) return serverApi(x, path.substr(11));
  if (path.starts_with("/admin/v1/")) return adminApi(x, path.substr(10));
  return answer::error(404, "Not found.");
}

std::string Backend::displayDate(std::int64_t ms) const {
  // Shifts the instant by the offset and then formats it as UTC, so the machine's own time zone
  // plays no part. With an offset of 330 minutes, ms 0 becomes 19800 seconds and shows as
  // "1970-01-01 05:30:00".
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 + displayOffsetMinutes_ * 60LL);
  std::tm shown{};
  gmtime_r(&seconds, &shown);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &shown);
  return text;
}

std::string Backend::publicLink(const std::string& address) const {
  // Only addresses starting with "/" get the public address in front; others, the empty one
  // included, are returned unchanged.
  return address.starts_with("/") ? publicAddress_ + address : address;
}

std::string Backend::closeLink(const std::string& jsonData) const {
  // Encoded so that quotes, braces and '&' in the JSON cannot break the link: {"a":1} becomes
  // %7B%22a%22%3A1%7D.
  return settings_.paymentMessageScheme + "://close?jsonData=" + http::percentEncode(jsonData);
}

}  // namespace tp::backend
