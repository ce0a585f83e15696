#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"

#include <string>
#include <string_view>

namespace tp::engine {
class Services;
}

namespace Velmora {

// Runs deposits: asks the back end for an order, opens its payment page (WebViewManager) and,
// when the page closes, asks the back end whether the order was paid. Only the back end's
// answer counts: the client credits nothing itself, shows "Transaction Successfull." only for
// an order the back end reports paid, and then shows the wallet amounts of a fresh user-details
// fetch. One deposit at a time; each order is confirmed at most once, whatever the page sends.
// A page that cannot post its "close" message (the desktop opens it in the system browser) is
// watched instead: while it is open the order's state is asked every few seconds, and once the
// back end reports the order paid or no longer payable the page is closed and the deposit
// finishes as if the page had closed itself; a new deposit meanwhile replaces that page.
// Lives on an object of the screen that offers deposits (the lobby, a table); `instance()` is
// the live one, if any.
// Thread safety: main thread only.
class PaymentManager final : public tp::engine::Behaviour {
 public:
  static constexpr const char* kInvalidAmount = "Invalid Amount.";
  static constexpr const char* kOrderFailed =
      "Something went wrong!!!\nCannot create your order. Please try again later.";
  static constexpr const char* kTransactionSuccessful = "Transaction Successfull.";
  // The back end's answers for an order that will not be paid any more.
  static constexpr const char* kOrderNotPaid = "This order was not paid.";
  static constexpr const char* kOrderNotFound = "Order not found.";
  static constexpr const char* kPageNotShown = "The payment page could not be opened.\nPlease try again later.";
  static constexpr double kOrderPollSeconds = 3.0;

  // `paymentPageAddress` is the payment page's address, ending with "?".
  PaymentManager(tp::engine::Services& services, std::string paymentPageAddress);
  ~PaymentManager() override;
  [[nodiscard]] static PaymentManager* instance();

  // A deposit typed by the player: whole rupees, "" reads 0. Shows "Invalid Amount." for an
  // amount that is not a whole number above 0; otherwise starts the order.
  void Deposit(std::string_view amountText);
  // The deposit typed as an amount, or 0 when it is not a whole number above 0.
  [[nodiscard]] static int ReadAmount(std::string_view amountText);

  tp::engine::Routine _CreateOrder(int amount);
  // Asks the back end about a finished payment; success refreshes the wallet amounts first,
  // then says so.
  tp::engine::Routine _UpdateOrder(int orderId, std::string txnId, std::string paymentId);

  // An order is being made, its page is open or its payment is being confirmed.
  [[nodiscard]] bool isBusy() const { return busy_; }

  // Raised after a confirmed deposit has refreshed the wallet amounts.
  tp::engine::Event<> onWalletUpdated;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnPageClosed(int orderId);
  tp::engine::Routine WatchOrder(int orderId);

  tp::engine::Services& services_;
  std::string paymentPageAddress_;
  bool busy_ = false;
  int confirmedOrderId_ = 0;
};

}  // namespace Velmora
