/*
 * Turns calls to the back end into HTTP requests and their JSON answers into shared client state.
 * The request methods go through SendJson, or fill a form, and meet in Launch, which starts the
 * FetchAPI coroutine. FetchAPI sends the request, waits beside a watchdog and checks the session;
 * Dispatch then picks the record type and Handle decodes it, runs its effect and settles the
 * caller's status. Results land in LocalPlayer and LocalVariable, so a caller reads them there
 * once its APIStatus id shows Success.
 */
#include "api/APIManager.hpp"

#include "api/APIManagerHost.hpp"
#include "api/APIStatus.hpp"
#include "api/records/BaseOutput.hpp"
#include "api/records/CreateOrder.hpp"
#include "api/records/CreateQuery.hpp"
#include "api/records/CreateWithdrawal.hpp"
#include "api/records/EmptyInput.hpp"
#include "api/records/GenerateGuestUser.hpp"
#include "api/records/GenerateOTP.hpp"
#include "api/records/GetGameDetails.hpp"
#include "api/records/GetLatestVersion.hpp"
#include "api/records/GetMessages.hpp"
#include "api/records/GetOfferDetails.hpp"
#include "api/records/GetQueries.hpp"
#include "api/records/GetStats.hpp"
#include "api/records/GetTransactionDetails.hpp"
#include "api/records/GetUserDetails.hpp"
#include "api/records/SeatTicket.hpp"
#include "api/records/UpdateOrder.hpp"
#include "api/records/UpdateUserDetails.hpp"
#include "api/records/ValidateReferral.hpp"
#include "api/records/VerifyOTP.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"
#include "common/log/SecretMask.hpp"
#include "engine/core/Waits.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/HttpTransfer.hpp"
#include "engine/services/NetworkInfo.hpp"
#include "engine/scene/World.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace Velmora {
namespace {

// What instance() hands out: null until a manager awakes, and null again once the registered one
// is gone.
APIManager* live = nullptr;

// Strips every trailing slash, since the constructor appends a path that starts with one: "host//"
// becomes "host". The empty test comes first because back() on an empty string is undefined.
std::string trimmedAddress(std::string address) {
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

bool isBlank(std::string_view text) {
  // An empty text counts as blank, because all_of holds for no characters. The parameter is
  // unsigned char because isspace is undefined for negative values, which bytes from 0x80 up have
  // where char is signed.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The end of a request whose caller still waits on it. A caller that has left (its screen or
// panel went, and it removed the status) gets nothing: the status is not made again.
void settle(const std::string& statusId, Status status, std::string_view error = {}) {
  // SetStatus inserts an id it does not know, so without this test a late answer would bring a
  // removed status back.
  if (!APIStatus::isStatusAvailable(statusId)) return;
  // The text is stored first, so it is in place when the status turns to Failed. A success leaves
  // the stored text as it was.
  if (status != Status::Success) APIStatus::SetError(statusId, std::string(error));
  APIStatus::SetStatus(statusId, status);
}

void fail(const std::string& statusId, std::string_view error) { settle(statusId, Status::Failed, error); }

// Drops the look-ahead record of the previous page, then appends the fresh page.
template <class Record>
void appendPage(std::vector<Record>& list, const std::vector<Record>& page) {
  // With 21 records per full page, the first page leaves 21 in the list; the next drops one,
  // leaving 20, and makes 41. The last record goes even when the fresh page is empty, so the cap
  // sent with the request must let the back end return that record again, or it is lost. Starting
  // over from the first page needs the list cleared beforehand.
  if (!list.empty()) list.pop_back();
  list.insert(list.end(), page.begin(), page.end());
}

}  // namespace

// The endpoint addresses can be built from baseURL because it is declared first in the class:
// members are initialised in declaration order, whatever the order of this list. Declared after
// them, it would be read before it is constructed.
APIManager::APIManager(tp::engine::HttpClient& http, const tp::engine::NetworkInfo& network, APIManagerHost& host,
                       const std::string& backendAddress)
    : baseURL(trimmedAddress(backendAddress) + "/api/Client/"),
      generateOtp_URL(baseURL + "Login/GenerateOtp"),
      verifyOtp_URL(baseURL + "Login/VerifyOtp"),
      generateGuestUser_URL(baseURL + "Login/GenerateGuestUser"),
      validateReferral_URL(baseURL + "Login/ValidateReferral"),
      getUserDetails_URL(baseURL + "GameUsers/GetUserDetails"),
      updateUserDetails_URL(baseURL + "GameUsers/UpdateUserDetails"),
      updateUserAccount_URL(baseURL + "GameUsers/UpdateUserAccountDetails"),
      getStats_URL(baseURL + "Stats/GetStats"),
      getGameDetails_URL(baseURL + "Games/GetGameDetails"),
      getTransactionDetails_URL(baseURL + "Transactions/GetTransactionDetails"),
      getMessages_URL(baseURL + "Messages/GetMessages"),
      readMessage_URL(baseURL + "Messages/ReadMessage"),
      deleteMessage_URL(baseURL + "Messages/DeleteMessage"),
      getQueries_URL(baseURL + "Queries/GetQueries"),
      createQuery_URL(baseURL + "Queries/CreateQuery"),
      createWithdrawal_URL(baseURL + "Withdrawals/CreateWithdrawal"),
      getLatestVersion_URL(baseURL + "Utilities/GetLatestVersion"),
      createOrder_URL(baseURL + "Orders/CreateOrder"),
      updateOrder_URL(baseURL + "Orders/UpdateOrder"),
      getOfferDetails_URL(baseURL + "Offer/GetOfferDetails"),
      logout_URL(baseURL + "Login/Logout"),
      seatTicket_URL(baseURL + "Login/SeatTicket"),
      http_(http),
      network_(network),
      host_(host) {}

APIManager::~APIManager() {
  // Unregisters only itself, so a manager destroyed after another has awoken does not clear the
  // newer registration. This also covers a manager that goes without an OnDestroy call.
  if (live == this) live = nullptr;
}

APIManager* APIManager::instance() { return live; }

// Replaces an earlier registration without a check: the last manager to awake is the one in use.
void APIManager::Awake() { live = this; }

void APIManager::OnDestroy() {
  // From here instance() no longer returns this manager, even though the object itself still
  // exists.
  if (live == this) live = nullptr;
}

// ---- building requests ---------------------------------------------------------------

template <class Input>
void APIManager::SendJson(API_Type type, const char* method, std::string url, const Input& body,
                          const std::string& statusId, const std::string& idempotencyKey) {
  // A body is serialised for every method, GET and DELETE included; requests with nothing to say
  // pass EmptyInput.
  tp::engine::HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  request.body = tp::json::toJson(body);
  request.headers.emplace_back("Content-Type", "application/json");
  // An empty key sends no header at all. Only CreateWithdrawal passes a key on.
  if (!idempotencyKey.empty()) request.headers.emplace_back("Idempotency-Key", idempotencyKey);
  request.timeoutSeconds = timeout;
  // Copied before the request is moved into Launch, since the log text travels separately from the
  // request.
  std::string logBody = request.body;
  Launch(std::move(request), type, statusId, std::move(logBody));
}

void APIManager::Launch(tp::engine::HttpRequest request, API_Type type, const std::string& statusId,
                        std::string logBody) {
  const auto handle = StartCoroutine(FetchAPI(std::move(request), type, statusId, std::move(logBody)));
  // The status is tested besides the handle so that one already settled keeps its result. An id
  // the caller has removed reads as Failed and is left alone too.
  if (handle.empty() && APIStatus::GetStatus(statusId) == Status::Waiting) {
    // Only an inactive client lands here; the caller must not wait for ever.
    spdlog::error("API :: {} not sent: the API client is not active", APITypeName(type));
    fail(statusId, kRequestError);
  }
}

// Always the first parameter of an address, hence the "?"; further ones are added with "&". The id
// is read when the request is built, while the userId header is read later, in FetchAPI.
std::string APIManager::UserQuery() const { return "?userId=" + QueryValue(LocalPlayer::userId()); }

void APIManager::GenerateOTP(const std::string& mobile, const std::string& statusId) {
  SendJson(API_Type::GenerateOTP, "POST", generateOtp_URL, APIClasses::GenerateOTP_Input{mobile}, statusId);
}

void APIManager::VerifyOTP(const std::string& mobile, const std::string& otp, const std::string& referralCode,
                           const std::string& statusId) {
  // The player is signed in by OnVerifyOTP when the answer arrives. This kind is listed in
  // UnauthorizedAPI, so the answer need not show a valid session.
  SendJson(API_Type::VerifyOTP, "POST", verifyOtp_URL, APIClasses::VerifyOTP_Input{mobile, otp, referralCode},
           statusId);
}

void APIManager::GenerateGuestUser(const std::string& statusId) {
  // The answer goes through the same handler as VerifyOTP, so a guest ends up logged in with an
  // id, a token and a seat ticket as well.
  SendJson(API_Type::GenerateGuestUser, "POST", generateGuestUser_URL, APIClasses::EmptyInput{}, statusId);
}

void APIManager::ValidateReferral(const std::string& referral, const std::string& statusId) {
  SendJson(API_Type::ValidateReferral, "POST", validateReferral_URL, APIClasses::ValidateReferral_Input{referral},
           statusId);
}

void APIManager::GetLatestVersion(const std::string& statusId) {
  // The address names no user, yet the answer still passes the session check, because this kind is
  // not in UnauthorizedAPI.
  SendJson(API_Type::GetLatestVersion, "GET", getLatestVersion_URL, APIClasses::EmptyInput{}, statusId);
}

void APIManager::GetUserDetails(const std::string& statusId) {
  SendJson(API_Type::GetUserDetails, "GET", getUserDetails_URL + UserQuery(), APIClasses::EmptyInput{}, statusId);
}

void APIManager::UpdateUserDetails(const std::string& userName, const std::string& address, const std::string& state,
                                   const std::string& emailId, int avatarId, const std::string& statusId) {
  // No profile is read back from the answer: LocalPlayer keeps its old values until GetUserDetails
  // succeeds or the caller sets them.
  APIClasses::UpdateUserDetails_Input input;
  input.userId = LocalPlayer::userId();
  input.userName = userName;
  input.avatarId = avatarId;
  input.address = address;
  input.state = state;
  input.emailId = emailId;
  SendJson(API_Type::UpdateUserDetails, "PUT", updateUserDetails_URL, input, statusId);
}

void APIManager::GetStats(const std::string& statusId) {
  SendJson(API_Type::GetStats, "GET", getStats_URL + UserQuery(), APIClasses::EmptyInput{}, statusId);
}

void APIManager::GetGameDetails(const std::string& statusId) {
  SendJson(API_Type::GetGameDetails, "GET", getGameDetails_URL + UserQuery(), APIClasses::EmptyInput{}, statusId);
}

void APIManager::GetOfferDetails(const std::string& statusId) {
  SendJson(API_Type::GetOfferDetails, "GET", getOfferDetails_URL, APIClasses::EmptyInput{}, statusId);
}

void APIManager::Logout(const std::string& statusId) {
  // Nothing in the body names the session to end; the identity comes from the headers FetchAPI
  // adds.
  SendJson(API_Type::Logout, "POST", logout_URL, APIClasses::EmptyInput{}, statusId);
}

void APIManager::SeatTicket(const std::string& statusId) {
  SendJson(API_Type::SeatTicket, "POST", seatTicket_URL, APIClasses::EmptyInput{}, statusId);
}

void APIManager::GetTransactionDetails(int gameId, const std::string& txnType, int txnIdCap,
                                       const std::string& statusId) {
  // txnType goes through QueryValue because an "&" inside it would start another parameter; a
  // number turned into text holds only digits and perhaps a minus sign. The answer is appended to
  // LocalVariable::Transactions, so the cap has to fit the records already there.
  const std::string url = getTransactionDetails_URL + UserQuery() + "&gameId=" + std::to_string(gameId) +
                          "&txnType=" + QueryValue(txnType) + "&txnIdCap=" + std::to_string(txnIdCap) +
                          "&limitCount=" + std::to_string(kPageRequestCount);
  SendJson(API_Type::GetTransactionDetails, "GET", url, APIClasses::EmptyInput{}, statusId);
}

void APIManager::GetMessages(int msgIdCap, const std::string& statusId) {
  const std::string url = getMessages_URL + UserQuery() + "&msgIdCap=" + std::to_string(msgIdCap) +
                          "&limitCount=" + std::to_string(kPageRequestCount);
  SendJson(API_Type::GetMessages, "GET", url, APIClasses::EmptyInput{}, statusId);
}

void APIManager::ReadMessage(int msgId, const std::string& statusId) {
  // The message is named in the address, not in the body. Success changes nothing local:
  // LocalVariable::Messages and the unread count stay as they are until other code or a new
  // GetMessages updates them.
  SendJson(API_Type::ReadMessage, "PUT", readMessage_URL + UserQuery() + "&messageId=" + std::to_string(msgId),
           APIClasses::EmptyInput{}, statusId);
}

void APIManager::DeleteMessage(int msgId, const std::string& statusId) {
  SendJson(API_Type::DeleteMessage, "DELETE", deleteMessage_URL + UserQuery() + "&messageId=" + std::to_string(msgId),
           APIClasses::EmptyInput{}, statusId);
}

void APIManager::GetQueries(int queryIdCap, const std::string& statusId) {
  const std::string url = getQueries_URL + UserQuery() + "&queryIdCap=" + std::to_string(queryIdCap) +
                          "&limitCount=" + std::to_string(kPageRequestCount);
  SendJson(API_Type::GetQueries, "GET", url, APIClasses::EmptyInput{}, statusId);
}

void APIManager::CreateQuery(const std::string& title, const std::string& description, const std::string& statusId) {
  // The braces fill the record by position, so the order must follow its fields: the user id comes
  // last here, but first for withdrawals and orders.
  SendJson(API_Type::CreateQuery, "POST", createQuery_URL,
           APIClasses::CreateQuery_Input{title, description, LocalPlayer::userId()}, statusId);
}

void APIManager::CreateWithdrawal(const std::string& upiId, double amount, const std::string& statusId,
                                  const std::string& idempotencyKey) {
  SendJson(API_Type::CreateWithdrawal, "POST", createWithdrawal_URL,
           APIClasses::CreateWithdrawal_Input{LocalPlayer::userId(), upiId, amount}, statusId, idempotencyKey);
}

void APIManager::CreateOrder(double amount, const std::string& statusId) {
  // Cleared before sending, so a failed or refused order leaves 0 behind and not the id of an
  // earlier order.
  LocalVariable::orderId = 0;
  SendJson(API_Type::CreateOrder, "POST", createOrder_URL, APIClasses::CreateOrder_Input{LocalPlayer::userId(), amount},
           statusId);
}

void APIManager::UpdateOrder(int orderId, const std::string& txnId, const std::string& paymentId,
                             const std::string& statusId) {
  // The order id is the caller's to supply; LocalVariable::orderId is not consulted here.
  SendJson(API_Type::UpdateOrder, "PUT", updateOrder_URL, APIClasses::UpdateOrder_Input{orderId, txnId, paymentId},
           statusId);
}

void APIManager::UpdateAccount(const std::string& accountHolder, const std::string& accountNumber,
                               const std::string& ifscCode, const std::string& bankName, const std::string& branchName,
                               const std::string& upiId, const std::string& photo, const std::string& statusId) {
  tp::engine::MultipartForm form;
  form.fields = {{"userId", LocalPlayer::userId()},
                 {"accountHolder", accountHolder},
                 {"accountNumber", accountNumber},
                 {"ifscCode", ifscCode},
                 {"bankName", bankName},
                 {"branchName", branchName},
                 {"upiId", upiId}};
  // The log names the fields only: payout details stay out of it.
  std::string logBody = "form: userId, accountHolder, accountNumber, ifscCode, bankName, branchName, upiId";
  // With a blank path the form has no file part, and the log does not mention a photo.
  if (!isBlank(photo)) {
    tp::engine::MultipartForm::File file;
    file.fieldName = "photo";
    // Keeps only the last component, so the device's folders are neither sent as the name nor
    // logged: "/a/b/me.png" gives "me.png".
    file.fileName = std::filesystem::path(photo).filename().string();
    file.contentType = "image/png";
    file.path = photo;
    // Reads the name before `file` is moved into the form on the next line.
    logBody += ", photo (" + file.fileName + ")";
    form.file = std::move(file);
  }
  tp::engine::HttpRequest request;
  request.method = "POST";
  request.url = updateUserAccount_URL;
  request.form = std::move(form);
  Launch(std::move(request), API_Type::UpdateAccount, statusId, std::move(logBody));
}

std::string APIManager::QueryValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, so one multi-byte UTF-8 character becomes several escapes. As unsigned char,
  // bytes from 0x80 up stay positive, which isalnum and the digit lookup both need.
  for (unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high four bits give the first digit, the low four the second: "&" is 0x26, so "a&b"
      // becomes "a%26b".
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// ---- the frame -----------------------------------------------------------------------

tp::engine::Routine APIManager::FetchAPI(tp::engine::HttpRequest req, API_Type type, std::string statusId,
                                         std::string logBody) {
  // The parameters are taken by value because the coroutine outlives the call that started it, and
  // references to the caller's strings could dangle across the waits. This early end and the next
  // settle the status before anything is sent.
  if (host_.apiIgnored()) {
    fail(statusId, kIgnoreApiError);
    co_return;
  }
  if (network_.internetReachability() == tp::engine::NetworkReachability::NotReachable) {
    fail(statusId, kNoInternetError);
    co_return;
  }
  // Attached here, the identity covers JSON and form requests alike and is the one stored when the
  // coroutine runs. Requests made before sign-in carry these headers too, with whatever
  // LocalPlayer holds then.
  req.headers.emplace_back("Authorization", "Bearer " + LocalPlayer::authToken());
  req.headers.emplace_back("userId", LocalPlayer::userId());
  const std::string_view typeName = APITypeName(type);
  // Must stand before the send, which moves `req` away. The headers, and with them the bearer
  // token, are not part of this log line.
  spdlog::info("API :: Sent Data - {} - {}\nURL: {}", typeName, tp::log::maskSecrets(logBody), req.url);

  // The transfer is shared with the watchdog, so it lives until both coroutines have let go of it.
  std::shared_ptr<tp::engine::HttpTransfer> transfer = http_.send(std::move(req));
  const auto watchdog = StartCoroutine(TimeoutAPI(transfer));
  // Ends only when the transfer reports done, also after the watchdog's abort. Capturing by
  // reference works because `transfer` lives in this coroutine's frame for the whole wait.
  co_await tp::engine::waitWhile([&transfer] { return !transfer->isDone(); });
  // Otherwise the watchdog would sleep out its current second and hold the transfer until then.
  StopCoroutine(watchdog);

  spdlog::info("API :: Received Data - {} - {}\n{}\n{}", typeName, tp::log::maskSecrets(transfer->text()),
               transfer->error(), transfer->responseCode());

  // Both conditions count: another success code such as 204 is a failure here, and so is a 200
  // whose transfer did not end well.
  if (transfer->responseCode() != 200 || transfer->result() != tp::engine::HttpResult::Success) {
    fail(statusId, kRequestError);
    co_return;
  }
  // Tested before decoding, so an empty answer gets its own text and not the one for a malformed
  // answer.
  if (transfer->text().empty()) {
    fail(statusId, kEmptyAnswerError);
    co_return;
  }
  try {
    // Not finding the kind in the list means that it needs a session.
    const bool checked = std::find(UnauthorizedAPI.begin(), UnauthorizedAPI.end(), type) == UnauthorizedAPI.end();
    if (checked) {
      std::string error;
      // The text is decoded twice: here for the session flag alone, then in Dispatch as the kind's
      // own record. Checking first keeps an answer with an invalid session from having any effect.
      auto base = tp::json::fromJson<APIClasses::BaseOutput>(transfer->text(), &error);
      if (!base) throw std::runtime_error(error);
      if (!base->isValidSession) {
        // The status stays Waiting: the screen waiting on it is replaced by the login screen.
        spdlog::warn("API :: {} - invalid session, logging out", typeName);
        host_.ForceLogout();
        co_return;
      }
    }
    Dispatch(type, transfer->text(), statusId);
  } catch (const std::exception& e) {
    // Catches undecodable text, an unknown kind and an exception from an effect alike. The player
    // sees a fixed text while the cause goes to the log. An effect that throws half way leaves
    // what it has already written.
    fail(statusId, kBadAnswerError);
    spdlog::error("API Exception :: {}\nwhile handling {}", tp::log::maskSecrets(e.what()), typeName);
  }
}

tp::engine::Routine APIManager::TimeoutAPI(std::shared_ptr<tp::engine::HttpTransfer> req) {
  // With a timeout of 10 the loop tests after 0, 1, ... 9 seconds and gives up after the tenth
  // wait. The member is read again each round, so a change also reaches requests under way.
  for (int round = 0; round < timeout; ++round) {
    if (req->isDone()) co_return;
    co_await tp::engine::realtime(1.0);
  }
  // The transfer may have finished during the last wait, so it is tested once more before the
  // abort.
  if (!req->isDone()) {
    spdlog::warn("API :: no answer after {} seconds; aborting the request", timeout);
    req->abort();
  }
}

template <class Output>
void APIManager::Handle(const std::string& text, const std::string& statusId,
                        void (APIManager::*effect)(const Output&)) {
  std::string error;
  auto output = tp::json::fromJson<Output>(text, &error);
  // Undecodable text throws and ends in FetchAPI's catch, unlike a well-formed refusal, which is
  // handled below.
  if (!output) throw std::runtime_error(error);
  if (!output->status) {
    // A refusal passes the back end's own message to the caller and skips the effect.
    fail(statusId, output->message);
    return;
  }
  // The effect runs before the status changes, so a caller that sees Success finds the data in
  // place. It also runs when the caller has already removed its status.
  if (effect != nullptr) (this->*effect)(*output);
  settle(statusId, Status::Success);
}

void APIManager::Dispatch(API_Type type, const std::string& text, const std::string& statusId) {
  using namespace APIClasses;
  switch (type) {
    case API_Type::VerifyOTP:
      return Handle<VerifyOTP_Output>(text, statusId, &APIManager::OnVerifyOTP);
    case API_Type::GenerateGuestUser:
      // OnVerifyOTP fits here only because both output names stand for the same type; a pointer to
      // member does not convert to another parameter type. A separate guest record would need its
      // own handler.
      return Handle<GenerateGuestUser_Output>(text, statusId, &APIManager::OnVerifyOTP);
    case API_Type::GetLatestVersion:
      return Handle<GetLatestVersion_Output>(text, statusId, &APIManager::OnGetLatestVersion);
    case API_Type::GetUserDetails:
      return Handle<GetUserDetails_Output>(text, statusId, &APIManager::OnGetUserDetails);
    case API_Type::GetStats:
      return Handle<GetStats_Output>(text, statusId, &APIManager::OnGetStats);
    case API_Type::GetGameDetails:
      return Handle<GetGameDetails_Output>(text, statusId, &APIManager::OnGetGameDetails);
    case API_Type::GetTransactionDetails:
      return Handle<GetTransactionDetails_Output>(text, statusId, &APIManager::OnGetTransactionDetails);
    case API_Type::GetMessages:
      return Handle<GetMessages_Output>(text, statusId, &APIManager::OnGetMessages);
    case API_Type::GetQueries:
      return Handle<GetQueries_Output>(text, statusId, &APIManager::OnGetQueries);
    case API_Type::CreateOrder:
      return Handle<CreateOrder_Output>(text, statusId, &APIManager::OnCreateOrder);
    case API_Type::GetOfferDetails:
      return Handle<GetOfferDetails_Output>(text, statusId, &APIManager::OnGetOfferDetails);
    case API_Type::GenerateOTP:
    case API_Type::ValidateReferral:
    case API_Type::UpdateUserDetails:
    case API_Type::ReadMessage:
    case API_Type::DeleteMessage:
    case API_Type::CreateQuery:
    case API_Type::CreateWithdrawal:
    case API_Type::UpdateOrder:
    case API_Type::UpdateAccount:
    case API_Type::Logout:
      // Nothing but the status flag and the message is read from these answers, hence the common
      // record and no effect.
      return Handle<BaseOutput>(text, statusId, nullptr);
    case API_Type::SeatTicket:
      return Handle<SeatTicket_Output>(text, statusId, &APIManager::OnSeatTicket);
  }
  // Reached by a kind without a case above, and reported to the caller as a bad answer. A new kind
  // needs a case here, and an entry in UnauthorizedAPI if its answer comes without a session.
  throw std::runtime_error("unknown request kind");
}

// ---- the answers' effects ------------------------------------------------------------

void APIManager::OnVerifyOTP(const APIClasses::VerifyOTP_Output& output) {
  LocalPlayer::setUserId(output.userId);
  LocalPlayer::setAuthToken(output.token);
  // Set after the id and the token, so both are stored by the time the player counts as logged in.
  LocalPlayer::setIsLoggedIn(true);
  LocalVariable::seatTicket = output.seatTicket;
  // Resets the lifetime, so that of an earlier ticket does not stay beside the new one.
  LocalVariable::seatTicketExpiresIn = 0;
}

void APIManager::OnSeatTicket(const APIClasses::SeatTicket_Output& output) {
  LocalVariable::seatTicket = output.seatTicket;
  LocalVariable::seatTicketExpiresIn = output.expiresIn;
}

void APIManager::OnGetLatestVersion(const APIClasses::GetLatestVersion_Output& output) {
  LocalVariable::latestVersionUrl = output.url;
  LocalVariable::latestVersionSha256 = output.sha256;
  LocalVariable::latestVersionSize = output.size;
  // An exact comparison: a client newer than the back end's version also counts as not the latest.
  LocalVariable::isLatestVersion = world().application().version() == output.version;
  host_.OnMasterServerAddress(output.serverIp, output.serverPort);
  LocalVariable::waitTime = output.waitTime;
}

void APIManager::OnGetUserDetails(const APIClasses::GetUserDetails_Output& output) {
  // Every field is overwritten, so one that arrives empty clears the stored value. Profile and
  // wallet go to LocalPlayer, the payout details to LocalVariable.
  LocalPlayer::setName(output.userName);
  LocalPlayer::setMobile(output.mobile);
  LocalPlayer::setReferralCode(output.referralCode);
  LocalPlayer::setAvatarId(output.avatarId);
  LocalPlayer::setBalance(output.balance);
  LocalPlayer::setCash(output.cash);
  LocalPlayer::setWin(output.win);
  LocalPlayer::setBonus(output.bonus);
  LocalPlayer::setAddress(output.address);
  LocalPlayer::setState(output.state);
  LocalPlayer::setEmailId(output.emailId);
  LocalVariable::accountHolder = output.accountHolder;
  LocalVariable::accountNumber = output.accountNumber;
  LocalVariable::ifscCode = output.ifscCode;
  LocalVariable::bankName = output.bankName;
  LocalVariable::branchName = output.branchName;
  LocalVariable::upiId = output.upiId;
}

void APIManager::OnGetStats(const APIClasses::GetStats_Output& output) { LocalVariable::Stats = output.data; }

void APIManager::OnGetGameDetails(const APIClasses::GetGameDetails_Output& output) {
  LocalVariable::Categories = output.categories;
  LocalVariable::Bundles = output.bundles;
  LocalVariable::Games = output.games;
  // Rebuilt from nothing on each answer, so categories that are gone do not linger.
  LocalVariable::CategoryGames.clear();
  for (const auto& category : output.categories) {
    // A repeated category id is skipped and the first one wins. Categories 1, 2, 1 with game A in
    // both and game B in 2 give two entries: 1 with A, and 2 with A and B.
    const bool known = std::any_of(LocalVariable::CategoryGames.begin(), LocalVariable::CategoryGames.end(),
                                   [&](const CategoryGameList& entry) { return entry.first.id == category.id; });
    if (known) continue;
    std::vector<APIClasses::GetGameDetails_Game> games;
    for (const auto& game : output.games) {
      // A game is copied into each category it names. One that matches no category is found only
      // in LocalVariable::Games.
      if (std::find(game.categoryId.begin(), game.categoryId.end(), category.id) != game.categoryId.end()) {
        games.push_back(game);
      }
    }
    // A category without games still gets its entry, with an empty list, and the answer's order is
    // kept.
    LocalVariable::CategoryGames.emplace_back(category, std::move(games));
  }
}

void APIManager::OnGetTransactionDetails(const APIClasses::GetTransactionDetails_Output& output) {
  appendPage(LocalVariable::Transactions, output.data);
}

void APIManager::OnGetMessages(const APIClasses::GetMessages_Output& output) {
  appendPage(LocalVariable::Messages, output.data);
  // Capped at the maximum: with a cap of 99, 120 unread messages would be stored as 99.
  LocalVariable::unreadMessageCount = std::min(output.unreadMessages, LocalVariable::maxUnreadMessageCount);
}

void APIManager::OnGetQueries(const APIClasses::GetQueries_Output& output) {
  appendPage(LocalVariable::Queries, output.data);
}

void APIManager::OnCreateOrder(const APIClasses::CreateOrder_Output& output) {
  // Replaces the 0 that CreateOrder stored before sending.
  LocalVariable::orderId = output.orderId;
}

void APIManager::OnGetOfferDetails(const APIClasses::GetOfferDetails_Output& output) {
  // The three lists are replaced whole, not appended to as the paged ones are.
  LocalVariable::BonusRooms = output.BonusRooms;
  LocalVariable::PrizeRooms = output.PrizeRooms;
  LocalVariable::Winners = output.Winners;
}

}  // namespace Velmora
