#pragma once

#include "api/API_Type.hpp"
#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/services/HttpRequest.hpp"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace tp::engine {
class HttpClient;
class HttpTransfer;
class NetworkInfo;
}  // namespace tp::engine

namespace Velmora {

class APIManagerHost;
namespace APIClasses {
struct BaseOutput;
struct VerifyOTP_Output;
struct GetLatestVersion_Output;
struct GetUserDetails_Output;
struct SeatTicket_Output;
struct GetStats_Output;
struct GetGameDetails_Output;
struct GetTransactionDetails_Output;
struct GetMessages_Output;
struct GetQueries_Output;
struct CreateOrder_Output;
struct GetOfferDetails_Output;
}  // namespace APIClasses

// The client of the web back end. Each request method builds its request and starts
// FetchAPI, which authenticates, sends, watches the time, decodes, checks the session and
// hands the answer to the endpoint's handler; the caller waits on its APIStatus id:
//   id = APIStatus::CreateStatus("Get User Details"); APIManager::instance()->GetUserDetails(id);
//   co_await waitWhile([&] { return APIStatus::GetStatus(id) == Status::Waiting; });
// Lives on the persistent start-up object; `instance()` is the live one, if any.
// Thread safety: main thread only; transfers run inside the HTTP client and are polled.
class APIManager final : public tp::engine::Behaviour {
 public:
  using API_Type = Velmora::API_Type;

  // Player-facing texts of the failures.
  static constexpr std::string_view kIgnoreApiError = "ignoreAPI is enabled";
  static constexpr std::string_view kNoInternetError =
      "No Internet. Please check your internet connection and try again.";
  static constexpr std::string_view kRequestError =
      "Couldn't complete request. Please check your internet connection or try again later.";
  static constexpr std::string_view kEmptyAnswerError = "Something went wrong !!!\nPlease try again later.";
  static constexpr std::string_view kBadAnswerError = "Something went wrong !!!";

  // Request kinds made before a session exists: their answers are not checked for a session.
  static constexpr std::array<API_Type, 4> UnauthorizedAPI = {API_Type::GenerateOTP, API_Type::VerifyOTP,
                                                              API_Type::GenerateGuestUser, API_Type::ValidateReferral};
  // A query value with everything but the unreserved characters percent-encoded, so no
  // value can add keys or change the path of an address it is appended to.
  [[nodiscard]] static std::string QueryValue(std::string_view text);

  // Records asked for per page: one more than a page, so the last tells a further page exists.
  static constexpr int kPageRequestCount = 21;

  // `backendAddress` is the back end's scheme and host ("https://host:port").
  APIManager(tp::engine::HttpClient& http, const tp::engine::NetworkInfo& network, APIManagerHost& host,
             const std::string& backendAddress);
  ~APIManager() override;

  [[nodiscard]] static APIManager* instance();

  const std::string baseURL;  // scheme and host followed by "/api/Client/"
  const std::string generateOtp_URL;
  const std::string verifyOtp_URL;
  const std::string generateGuestUser_URL;
  const std::string validateReferral_URL;
  const std::string getUserDetails_URL;
  const std::string updateUserDetails_URL;
  const std::string updateUserAccount_URL;
  const std::string getStats_URL;
  const std::string getGameDetails_URL;
  const std::string getTransactionDetails_URL;
  const std::string getMessages_URL;
  const std::string readMessage_URL;
  const std::string deleteMessage_URL;
  const std::string getQueries_URL;
  const std::string createQuery_URL;
  const std::string createWithdrawal_URL;
  const std::string getLatestVersion_URL;
  const std::string createOrder_URL;
  const std::string updateOrder_URL;
  const std::string getOfferDetails_URL;
  const std::string logout_URL;
  const std::string seatTicket_URL;
  int timeout = 10;  // seconds

  // Account and game endpoints.
  void GenerateOTP(const std::string& mobile, const std::string& statusId);
  void VerifyOTP(const std::string& mobile, const std::string& otp, const std::string& referralCode,
                 const std::string& statusId);
  void GenerateGuestUser(const std::string& statusId);
  void ValidateReferral(const std::string& referral, const std::string& statusId);
  void GetLatestVersion(const std::string& statusId);
  void GetUserDetails(const std::string& statusId);
  void UpdateUserDetails(const std::string& userName, const std::string& address, const std::string& state,
                         const std::string& emailId, int avatarId, const std::string& statusId);
  void GetStats(const std::string& statusId);
  void GetGameDetails(const std::string& statusId);
  void GetOfferDetails(const std::string& statusId);
  // Ends the bearer's session on the back end; the stored profile is the caller's to wipe.
  void Logout(const std::string& statusId);
  // A fresh seat ticket into LocalVariable::seatTicket (the sign-in answers bring one too).
  void SeatTicket(const std::string& statusId);

  // Wallet, message and support endpoints.
  void GetTransactionDetails(int gameId, const std::string& txnType, int txnIdCap, const std::string& statusId);
  void GetMessages(int msgIdCap, const std::string& statusId);
  void ReadMessage(int msgId, const std::string& statusId);
  void DeleteMessage(int msgId, const std::string& statusId);
  void GetQueries(int queryIdCap, const std::string& statusId);
  void CreateQuery(const std::string& title, const std::string& description, const std::string& statusId);
  // `idempotencyKey` (1-64 of A-Z a-z 0-9 _ -), when given, makes a repeat of the same request
  // after a lost answer return the first answer instead of holding the amount twice.
  void CreateWithdrawal(const std::string& upiId, double amount, const std::string& statusId,
                        const std::string& idempotencyKey = {});
  void CreateOrder(double amount, const std::string& statusId);
  void UpdateOrder(int orderId, const std::string& txnId, const std::string& paymentId, const std::string& statusId);
  // Multipart form; `photo` is a file path on the device, sent only when not blank.
  void UpdateAccount(const std::string& accountHolder, const std::string& accountNumber, const std::string& ifscCode,
                     const std::string& bankName, const std::string& branchName, const std::string& upiId,
                     const std::string& photo, const std::string& statusId);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  template <class Input>
  void SendJson(API_Type type, const char* method, std::string url, const Input& body, const std::string& statusId,
                const std::string& idempotencyKey = {});
  void Launch(tp::engine::HttpRequest request, API_Type type, const std::string& statusId, std::string logBody);
  tp::engine::Routine FetchAPI(tp::engine::HttpRequest req, API_Type type, std::string statusId, std::string logBody);
  tp::engine::Routine TimeoutAPI(std::shared_ptr<tp::engine::HttpTransfer> req);
  // Decodes the answer of `type` and applies it; throws when the text does not decode.
  void Dispatch(API_Type type, const std::string& text, const std::string& statusId);
  template <class Output>
  void Handle(const std::string& text, const std::string& statusId, void (APIManager::*effect)(const Output&));
  [[nodiscard]] std::string UserQuery() const;

  // The effects of the answers whose status is true.
  void OnVerifyOTP(const APIClasses::VerifyOTP_Output& output);
  void OnSeatTicket(const APIClasses::SeatTicket_Output& output);
  void OnGetLatestVersion(const APIClasses::GetLatestVersion_Output& output);
  void OnGetUserDetails(const APIClasses::GetUserDetails_Output& output);
  void OnGetStats(const APIClasses::GetStats_Output& output);
  void OnGetGameDetails(const APIClasses::GetGameDetails_Output& output);
  void OnGetTransactionDetails(const APIClasses::GetTransactionDetails_Output& output);
  void OnGetMessages(const APIClasses::GetMessages_Output& output);
  void OnGetQueries(const APIClasses::GetQueries_Output& output);
  void OnCreateOrder(const APIClasses::CreateOrder_Output& output);
  void OnGetOfferDetails(const APIClasses::GetOfferDetails_Output& output);

  tp::engine::HttpClient& http_;
  const tp::engine::NetworkInfo& network_;
  APIManagerHost& host_;
};

}  // namespace Velmora
