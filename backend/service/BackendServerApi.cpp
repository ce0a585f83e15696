// Backend: the table server's API (/server/v1/) and the operator API (/admin/v1/).

#include "backend/core/Crypto.hpp"
#include "backend/service/Backend.hpp"
#include "backend/service/detail/Exchange.hpp"
#include "backend/service/detail/TextChecks.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <charconv>
#include <spdlog/spdlog.h>

namespace tp::backend {

namespace {

// Checks "Authorization: Bearer <secret>" over SHA-256 digests, in constant time.
bool bearerHolds(const http::Request& request, const std::string& secret) {
  // The match is case-sensitive and includes the space, 7 characters in all. "Bearer " with
  // nothing after it yields an empty token, which would equal an empty secret, so both APIs turn
  // themselves off before this check when their secret is empty.
  const std::string_view authorization = request.header("Authorization");
  if (!authorization.starts_with("Bearer ")) return false;
  return crypto::secretsEqual(authorization.substr(7), secret);
}

http::Response unauthorized() {
  http::Response r;
  r.status = 401;
  r.contentType = "text/plain";
  return r;
}

// The whole text must be a number above zero. Callers pass the rest of a path, so "42" gives 42,
// while "42/x", an empty rest or an overflowing number gives nothing and usually ends as a 404.
std::optional<std::int64_t> positiveInteger(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// A user id given as decimal text or as a JSON integer.
std::optional<UserId> userIdOf(const boost::json::value* value) {
  // Null stands for a missing key, so the result of if_contains can be passed in unchecked.
  if (!value) return std::nullopt;
  if (value->is_string()) return positiveInteger(value->get_string());
  // A JSON number with a fraction, such as 42.0, parses as a double and is refused, as is an
  // integer too large for a signed 64-bit value.
  if (value->is_int64() && value->get_int64() > 0) return value->get_int64();
  return std::nullopt;
}

// An amount as decimal text "12.50" (at most 9 digits before the point).
std::optional<Paise> amountOf(const boost::json::value* value) {
  // JSON numbers are refused even when they look right: "12.50" is read, 12.5 is not. Money
  // therefore never passes through binary floating point.
  if (!value || !value->is_string()) return std::nullopt;
  return parsePaise(value->get_string(), 9);
}

bool isGameId(std::string_view id) { return !id.empty() && id.size() <= 64 && text::onlyAlnumAnd(id, "_-"); }

// Reads the body of a server or operator request: a JSON object with the JSON content type.
std::optional<boost::json::object> apiBody(const http::Request& request, http::Response& failure) {
  // The failure parameter is written only on the paths that return nothing, so a caller may send
  // it only when no body came back.
  if (!http::isJsonContentType(request.header("Content-Type"))) {
    failure = answer::apiError(415, "unsupported_content_type");
    return std::nullopt;
  }
  boost::system::error_code ec;
  // The error code overload reports malformed JSON through ec instead of throwing, which turns it
  // into a 400 below.
  auto value = boost::json::parse(request.body, ec);
  if (ec || !value.is_object()) {
    failure = answer::apiError(400, "bad_request");
    return std::nullopt;
  }
  return std::move(value.get_object());
}

// Maps a store error to an HTTP answer. The status for a missing entry is the caller's choice:
// results and refunds use 404, entries and payouts use 409.
http::Response moneyError(MoneyError error, int noEntryStatus) {
  switch (error) {
    case MoneyError::UnknownPlayer:
      return answer::apiError(404, "unknown_player");
    case MoneyError::InsufficientFunds:
      return answer::apiError(402, "insufficient_funds");
    case MoneyError::Conflict:
      return answer::apiError(409, "conflict");
    case MoneyError::NoEntry:
      return answer::apiError(noEntryStatus, "no_entry");
    case MoneyError::GameRefunded:
      return answer::apiError(409, "game_refunded");
    case MoneyError::PayoutExceedsPool:
      return answer::apiError(422, "payout_exceeds_pool");
    case MoneyError::AlreadyPaid:
      return answer::apiError(409, "already_paid");
    case MoneyError::UnknownGameType:
      return answer::apiError(422, "unknown_game_type");
    // Callers test for None first, so reaching the 500 below means moneyError was called without
    // an error. Having no default label lets compilers warn when a new error value is not handled
    // here.
    case MoneyError::None:
      break;
  }
  return answer::apiError(500, "internal");
}

}  // namespace

// Returns nothing when the call is admitted, otherwise the answer to send. It keeps two counts for
// each remote address, one for wrong secrets and one for requests. Both keys begin with the API's
// name, so the server and operator APIs do not use up each other's limits.
std::optional<http::Response> Backend::admitApiCall(const Exchange& x, std::string_view api, const std::string& secret,
                                                    int requestLimit, std::int64_t windowMs) {
  const auto tooMany = [](int seconds) {
    // A wait of zero would tell the client to retry at once, so at least one second is reported.
    seconds = std::max(seconds, 1);
    http::Response r =
        answer::error(429, "Too many requests. Please try again in " + std::to_string(seconds) + " seconds.");
    r.headers.emplace_back("Retry-After", std::to_string(seconds));
    return r;
  };
  const std::int64_t now = clock_.nowMs();
  const std::string address = x.request.remoteAddress;
  const std::string failuresKey = std::string(api) + "-auth:" + address;
  constexpr std::int64_t kMinuteMs = 60 * 1000;
  int wait = 0;
  // An address that sent too many wrong secrets gets no further comparison until its failures
  // age out, so guessing the secret is as slow as the limit makes it.
  if (!limits_.wouldAllow(failuresKey, settings_.apiAuthFailuresPerMinute, kMinuteMs, now, wait)) return tooMany(wait);
  if (!bearerHolds(x.request, secret)) {
    (void)limits_.allow(failuresKey, settings_.apiAuthFailuresPerMinute, kMinuteMs, now, wait);
    return unauthorized();
  }
  // A limit of zero or less switches request counting off. Calls with a wrong secret have already
  // returned and do not reach this count.
  if (requestLimit > 0 && !limits_.allow(std::string(api) + ":" + address, requestLimit, windowMs, now, wait))
    return tooMany(wait);
  return std::nullopt;
}

// The window is 1000 ms, matching a setting that counts requests per second.
std::optional<http::Response> Backend::admitServerCall(const Exchange& x) {
  return admitApiCall(x, "server-api", settings_.serverSecret, settings_.serverApiRequestsPerSecond, 1000);
}

http::Response Backend::serverApi(Exchange& x, std::string_view rest) {
  // An empty secret turns the whole API off. This comes before any secret is compared, and the
  // answer is the same for every path.
  if (settings_.serverSecret.empty()) return answer::error(404, "Not found.");
  // A request already marked as admitted skips the check, because running it again would count the
  // same request twice against the limit.
  if (!x.admitted) {
    if (auto refused = admitServerCall(x)) return *refused;
  }
  const std::string_view method = x.request.method;
  const std::int64_t now = clock_.nowMs();

  if (rest.starts_with("players/")) {
    if (method != "GET") return answer::apiError(405, "method_not_allowed");
    const auto id = positiveInteger(rest.substr(8));
    // An unreadable id never reaches the store and ends in the same 404 as an unknown player.
    const auto user = id ? store_.user(*id) : std::nullopt;
    if (!user) return answer::apiError(404, "unknown_player");
    // The token is optional. Without the header, the player is looked up by id alone; with it, the
    // token must belong to a live session of that same player. The store is searched by the
    // token's SHA-256 digest, not by the token.
    if (x.request.hasHeader("X-Player-Token")) {
      const auto session = store_.findSession(crypto::sha256Hex(x.request.header("X-Player-Token")), now);
      if (!session || session->userId != user->id) return answer::apiError(403, "invalid_session");
    }
    return answer::apiJson(200, boost::json::object{{"userId", std::to_string(user->id)},
                                                    {"displayName", user->userName},
                                                    {"avatar", user->avatarId},
                                                    {"balance", formatPaise(store_.balances(user->id).shown())}});
  }

  if (!rest.starts_with("games/")) return answer::apiError(404, "not_found");
  const std::string_view afterGames = rest.substr(6);
  // For "games/g7/entries" the rest is "g7/entries", the slash is at 2, the game id is "g7" and
  // the action is "entries". Only the first slash splits, so "g7/entries/x" gives the action
  // "entries/x", which is refused below.
  const auto slash = afterGames.find('/');
  if (slash == std::string_view::npos) return answer::apiError(404, "not_found");
  const std::string gameId(afterGames.substr(0, slash));
  const std::string_view action = afterGames.substr(slash + 1);
  if (!isGameId(gameId)) return answer::apiError(404, "not_found");
  if (action != "entries" && action != "payouts" && action != "refunds" && action != "result")
    return answer::apiError(404, "not_found");
  // The method is checked after the path, so an unknown action gets 404 whatever the method, and
  // 405 is kept for paths that exist.
  if (method != "POST") return answer::apiError(405, "method_not_allowed");
  http::Response failure;
  const auto body = apiBody(x.request, failure);
  if (!body) return failure;

  if (action == "result") {
    GameResult result;
    result.gameId = gameId;
    const auto* tableId = body->if_contains("tableId");
    const auto* gameType = body->if_contains("gameType");
    const auto* players = body->if_contains("players");
    if (!gameType || !gameType->is_string() || !players || !players->is_array())
      return answer::apiError(400, "bad_request");
    // The table id is optional: if it is missing or not a string, the field keeps its default and
    // the result is still taken.
    if (tableId && tableId->is_string()) result.tableId = std::string(tableId->get_string());
    result.gameType = std::string(gameType->get_string());
    // The players are all read before anything is stored, so one bad entry refuses the whole
    // result and leaves no part of it recorded.
    for (const auto& entry : players->get_array()) {
      if (!entry.is_object()) return answer::apiError(400, "bad_request");
      const auto& p = entry.get_object();
      GameResultPlayer player;
      const auto id = userIdOf(p.if_contains("userId"));
      if (!id) return answer::apiError(422, "unknown_player");
      player.userId = *id;
      const auto* points = p.if_contains("points");
      const auto* position = p.if_contains("position");
      const auto* won = p.if_contains("won");
      if (!points || !points->is_int64() || !position || !position->is_int64() || !won || !won->is_bool())
        return answer::apiError(400, "bad_request");
      player.points = static_cast<int>(points->get_int64());
      player.position = static_cast<int>(position->get_int64());
      player.won = won->get_bool();
      // A missing amount counts as zero, but one that is present must be readable: null or the
      // number 5 gives 422 rather than zero.
      const auto amount = p.contains("amount") ? amountOf(p.if_contains("amount")) : std::optional<Paise>(0);
      if (!amount) return answer::apiError(422, "bad_amount");
      player.amount = *amount;
      result.players.push_back(player);
    }
    // The hash is taken over the parsed body written out again, so spacing and line breaks in the
    // request do not affect it. The order of keys does, since Boost.JSON objects keep the order in
    // which keys were inserted.
    result.bodyHash = crypto::sha256Hex(boost::json::serialize(*body));
    const MoneyError error = store_.recordResult(result, now);
    if (error != MoneyError::None) return moneyError(error, 404);
    return answer::apiJson(200, boost::json::object{{"recorded", true}});
  }

  const auto userId = userIdOf(body->if_contains("userId"));
  if (!userId) return answer::apiError(404, "unknown_player");
  // Refunds are handled before the amount is read, because the request names only the game and the
  // player. No amount is passed to the store.
  if (action == "refunds") {
    const auto outcome = store_.refundEntry(gameId, *userId, now);
    if (outcome.error != MoneyError::None) return moneyError(outcome.error, 404);
    return answer::apiJson(200, boost::json::object{{"balance", formatPaise(outcome.balance)}});
  }
  const auto amount = amountOf(body->if_contains("amount"));
  if (!amount) return answer::apiError(422, "bad_amount");
  if (action == "entries") {
    const auto* currency = body->if_contains("currency");
    // The currency must be exactly "INR" and is required, since amounts are handled as paise from
    // here on.
    if (!currency || !currency->is_string() || currency->get_string() != "INR")
      return answer::apiError(422, "unsupported_currency");
    std::optional<int> variationId;
    // The variation is optional, and a value that is not an integer is treated as absent rather
    // than refused.
    if (const auto* variation = body->if_contains("variationId"); variation && variation->is_int64())
      variationId = static_cast<int>(variation->get_int64());
    const auto outcome = store_.debitEntry(gameId, *userId, *amount, variationId, now);
    if (outcome.error != MoneyError::None) return moneyError(outcome.error, 409);
    return answer::apiJson(200, boost::json::object{{"entryId", std::to_string(outcome.transactionId)},
                                                    {"balance", formatPaise(outcome.balance)}});
  }
  // Only payouts can get this far: the list of actions was checked above and the other three have
  // returned.
  const auto outcome = store_.creditPayout(gameId, *userId, *amount, now);
  if (outcome.error != MoneyError::None) return moneyError(outcome.error, 409);
  return answer::apiJson(200, boost::json::object{{"payoutId", std::to_string(outcome.transactionId)},
                                                  {"balance", formatPaise(outcome.balance)}});
}

http::Response Backend::adminApi(Exchange& x, std::string_view rest) {
  if (settings_.adminSecret.empty()) return answer::error(404, "Not found.");
  // The operator limit counts over a minute, not a second, and this check runs on every call, with
  // no skip for requests already admitted.
  if (auto refused =
          admitApiCall(x, "admin-api", settings_.adminSecret, settings_.adminApiRequestsPerMinute, 60 * 1000))
    return *refused;
  const std::string_view method = x.request.method;
  const std::int64_t now = clock_.nowMs();

  if (rest == "withdrawals") {
    if (method != "GET") return answer::apiError(405, "method_not_allowed");
    const std::string* status = x.queryValue("status");
    boost::json::array list;
    for (const auto& w : store_.withdrawals(status ? *status : "")) {
      list.push_back(boost::json::object{{"id", w.id},
                                         {"userId", std::to_string(w.userId)},
                                         {"amount", formatPaise(w.amount)},
                                         {"status", w.status},
                                         {"createTime", displayDate(w.createdMs)},
                                         {"accountHolder", w.payout.accountHolder},
                                         {"accountNumber", w.payout.accountNumber},
                                         {"ifscCode", w.payout.ifscCode},
                                         {"upiId", w.payout.upiId}});
    }
    return answer::apiJson(200, boost::json::object{{"withdrawals", std::move(list)}});
  }
  // The withdrawal list above is the only GET. Everything below changes data and needs a JSON
  // object as its body.
  if (method != "POST") return answer::apiError(405, "method_not_allowed");
  http::Response failure;
  const auto body = apiBody(x.request, failure);
  if (!body) return failure;
  // A missing key and a value of another type both become an empty string, so the checks on
  // action, status, title and description refuse them without a separate type test.
  const auto textOf = [&](std::string_view key) -> std::string {
    const auto* value = body->if_contains(key);
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
  };

  if (rest.starts_with("withdrawals/")) {
    const auto id = positiveInteger(rest.substr(12));
    if (!id) return answer::apiError(404, "not_found");
    const std::string action = textOf("action");
    if (action != "pay" && action != "refuse") return answer::apiError(422, "bad_action");
    // Paying takes its note from "reference" and refusing from "reason". Neither is required: a
    // missing note goes to the store as an empty string.
    const auto outcome = store_.settleWithdrawal(*id, action, textOf(action == "pay" ? "reference" : "reason"), now);
    if (outcome == SettleOutcome::NotFound) return answer::apiError(404, "not_found");
    if (outcome == SettleOutcome::Conflict) return answer::apiError(409, "conflict");
    return answer::apiJson(200, boost::json::object{{"id", *id}, {"status", action == "pay" ? "paid" : "refused"}});
  }
  if (rest.starts_with("queries/")) {
    const auto id = positiveInteger(rest.substr(8));
    const std::string status = textOf("status");
    // The status must match one of these spellings exactly, including case and the space. It is
    // tested before the id, so a bad status gives 422 even when the id is unreadable.
    if (status != "In Progress" && status != "Resolved" && status != "Closed")
      return answer::apiError(422, "bad_status");
    // The id is tested first, so it is dereferenced only when it was read.
    if (!id || !store_.setQueryStatus(*id, status, now)) return answer::apiError(404, "not_found");
    return answer::apiJson(200, boost::json::object{{"id", *id}, {"status", status}});
  }
  if (rest == "messages") {
    std::optional<UserId> to;
    // A missing or null userId leaves the recipient empty, and the message is stored without a
    // single addressee. An id that is given but unreadable or unknown is refused, so a typing
    // mistake cannot turn a personal message into one without an addressee.
    if (const auto* user = body->if_contains("userId"); user && !user->is_null()) {
      to = userIdOf(user);
      if (!to || !store_.user(*to)) return answer::apiError(404, "unknown_player");
    }
    // Trimming comes before the empty test, so a title or description made only of spaces is
    // refused.
    const std::string title = text::trim(textOf("title"));
    const std::string description = text::trim(textOf("description"));
    if (title.empty() || description.empty()) return answer::apiError(422, "bad_message");
    return answer::apiJson(200, boost::json::object{{"id", store_.addMessage(to, title, description, now)}});
  }
  // Reached only after the body has been read, so an unknown path with a malformed body answers
  // 400 or 415 instead of 404.
  return answer::apiError(404, "not_found");
}

void Backend::sweep() {
  // The LL suffix is needed: 30 days are 2,592,000,000 ms, more than a 32-bit int can hold
  // (2,147,483,647).
  constexpr std::int64_t kGuestIdleMs = 30LL * 24 * 3600 * 1000;
  if (const int deleted = store_.sweep(clock_.nowMs(), kGuestIdleMs); deleted > 0)
    spdlog::info("deleted {} guest(s) idle for 30 days", deleted);
}

void Backend::payDueWithdrawals() {
  // Zero or a negative delay turns automatic payment off, leaving pending withdrawals to the
  // operator API.
  if (settings_.withdrawalAutoPaySeconds <= 0) return;
  const std::int64_t now = clock_.nowMs();
  for (const auto& w : store_.withdrawals("pending")) {
    // With a delay of 60 seconds, a withdrawal created at 1,000,000 ms is skipped until the clock
    // reads 1,060,000 ms and is paid from that moment on. LL keeps the multiplication in 64 bits.
    if (w.createdMs + settings_.withdrawalAutoPaySeconds * 1000LL > now) continue;
    // Any outcome other than Done, such as a conflict because the withdrawal was settled after the
    // list was read, is passed over without a log line, and the loop goes on to the next one.
    if (store_.settleWithdrawal(w.id, "pay", "automatic", now) == SettleOutcome::Done)
      spdlog::info("withdrawal {} paid automatically", w.id);
  }
}

}  // namespace tp::backend
