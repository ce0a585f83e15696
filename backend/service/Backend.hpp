#pragma once
// The reference back end's request handling: every client endpoint under /api/Client/, the
// payment simulator pages, the table server's API under /server/v1/, the operator API under
// /admin/v1/, downloads, site pages and the health check. It turns one http::Request into
// one http::Response; HttpServer carries them.
// The table server's money requests (entries, payouts, refunds) are queued for one writer
// thread that commits all those waiting in one transaction (group commit): each stays
// all-or-nothing, and each is answered only once its commit is in the write-ahead log (a crash of
// the process then loses nothing; the log is flushed to the disk by the checkpoints).
// Thread safety: handle() is called from every worker thread at once; the members it uses
// are the thread-safe store, clock, sender and rate limiter; queueLock_ guards queue_ and
// stopping_.

#include "backend/BackendSettings.hpp"
#include "backend/core/WallClock.hpp"
#include "common/tickets/SeatTicket.hpp"
#include "backend/http/HttpMessage.hpp"
#include "backend/service/OtpSender.hpp"
#include "backend/service/RateLimiter.hpp"
#include "backend/storage/Store.hpp"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
#include <filesystem>
#include <optional>
#include <string>

namespace tp::backend {

class Backend {
 public:
  // `settings` must have passed validate(); `publicAddress` is the resolved origin of links;
  // `dataFolder` exists (owner-only). `otpPepper` is the HMAC key of stored codes.
  Backend(BackendSettings settings, std::string publicAddress, std::filesystem::path dataFolder, std::string otpPepper,
          Store& store, WallClock& clock, OtpSender& otpSender);

  ~Backend();
  Backend(const Backend&) = delete;  // owns the writer thread
  Backend& operator=(const Backend&) = delete;

  // Answers one request at once.
  [[nodiscard]] http::Response handle(http::Request& request);
  // Answers through `respond`, at once or, for a money request of the table server that its
  // secret and limits admit, from the writer thread after its group commit.
  void handle(http::Request& request, std::function<void(http::Response)> respond);

  // Body limit of a path: 6 MiB for the multipart upload, 64 KiB for everything else.
  [[nodiscard]] static std::size_t bodyLimit(std::string_view path);
  // The answer for a request the socket layer refused (400, 413) or a handler fault (500).
  [[nodiscard]] http::Response errorAnswer(int status);

  // Pays withdrawals pending longer than withdrawalAutoPaySeconds (when that is set).
  void payDueWithdrawals();
  // Expires old orders and deletes guests idle for 30 days (see Store::sweep); run hourly.
  void sweep();

  // One request on its way through (service/detail/Exchange.hpp).
  class Exchange;

 private:
  // `admitted`: the table server's request already passed admitServerCall (queued writes).
  http::Response handle(http::Request& request, bool admitted);
  http::Response route(Exchange& exchange);

  // /api/Client/ endpoints.
  http::Response generateOtp(Exchange& x);
  http::Response verifyOtp(Exchange& x);
  http::Response generateGuestUser(Exchange& x);
  http::Response validateReferral(Exchange& x);
  http::Response logout(Exchange& x);
  http::Response renewSeatTicket(Exchange& x);
  // A seat ticket for `userId` valid for seatTicketTtlSeconds; "" when none are issued.
  [[nodiscard]] std::string seatTicketFor(std::int64_t userId) const;
  http::Response getLatestVersion(Exchange& x);
  http::Response getUserDetails(Exchange& x);
  http::Response updateUserDetails(Exchange& x);
  http::Response updateAccount(Exchange& x);
  http::Response getStats(Exchange& x);
  http::Response getGameDetails(Exchange& x);
  http::Response getOfferDetails(Exchange& x);
  http::Response getTransactionDetails(Exchange& x);
  http::Response getMessages(Exchange& x);
  http::Response readMessage(Exchange& x);
  http::Response deleteMessage(Exchange& x);
  http::Response getQueries(Exchange& x);
  http::Response createQuery(Exchange& x);
  http::Response createWithdrawal(Exchange& x);
  http::Response createOrder(Exchange& x);
  http::Response updateOrder(Exchange& x);

  // Payment simulator, downloads, site pages.
  http::Response paymentPage(Exchange& x);
  http::Response paymentConfirm(Exchange& x);
  http::Response paymentCancel(Exchange& x);
  http::Response download(Exchange& x, std::string_view file);
  http::Response sitePage(Exchange& x, std::string_view page);

  // /server/v1/ and /admin/v1/.
  http::Response serverApi(Exchange& x, std::string_view rest);
  http::Response adminApi(Exchange& x, std::string_view rest);
  // Admits a request to one of the two secret-guarded APIs (`api` names its limits): the
  // refusal (401 or 429) when it may not go on, nothing when it may.
  std::optional<http::Response> admitApiCall(const Exchange& x, std::string_view api, const std::string& secret,
                                             int requestLimit, std::int64_t windowMs);
  std::optional<http::Response> admitServerCall(const Exchange& x);

  // Text of a date for players: "YYYY-MM-DD HH:MM:SS" at the display offset.
  [[nodiscard]] std::string displayDate(std::int64_t ms) const;
  // `address` completed with the public address when it starts with '/'.
  [[nodiscard]] std::string publicLink(const std::string& address) const;
  [[nodiscard]] std::string closeLink(const std::string& jsonData) const;

  BackendSettings settings_;
  std::string publicAddress_;
  std::filesystem::path dataFolder_;
  std::string otpPepper_;
  std::optional<tickets::SeatTicketKey> seatTicketKey_;  // none: no seat tickets are issued
  Store& store_;
  WallClock& clock_;
  OtpSender& otpSender_;
  RateLimiter limits_;
  int displayOffsetMinutes_ = 0;
  Paise minDeposit_, maxDeposit_, minWithdrawal_, maxWithdrawal_, referralReward_, welcomeBonus_;
  std::string requestIdPrefix_;
  std::atomic<std::uint64_t> nextRequestId_{1};
  void writerLoop();
  struct QueuedWrite {
    http::Request request;
    std::function<void(http::Response)> respond;
  };
  std::mutex queueLock_;
  std::condition_variable queueSignal_;
  std::vector<QueuedWrite> queue_;
  bool stopping_ = false;
  std::thread writer_;
  std::string packageSha256_;  // of the update package in the downloads folder, "" when absent
  std::int64_t packageSize_ = 0;
};

}  // namespace tp::backend
