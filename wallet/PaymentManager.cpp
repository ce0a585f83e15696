#include "wallet/PaymentManager.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "app/ValueExtensions.hpp"
#include "lobby/BackendCall.hpp"
#include "engine/core/Waits.hpp"
#include "engine/services/WebView.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/WebViewManager.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <utility>

namespace Velmora {
namespace {

PaymentManager* live = nullptr;

void showDialog(const std::string& message) {
  if (GeneralFX* fx = GeneralFX::instance()) fx->ShowDialog(message);
}

}  // namespace

PaymentManager::PaymentManager(tp::engine::Services& services, std::string paymentPageAddress)
    : services_(services), paymentPageAddress_(std::move(paymentPageAddress)) {}

PaymentManager::~PaymentManager() {
  if (live == this) live = nullptr;
}

PaymentManager* PaymentManager::instance() { return live; }

void PaymentManager::Awake() {
  live = this;
  WebViewManager::baseUrl = paymentPageAddress_;
  WebViewManager::Configure(services_, world(), [](int orderId) {
    if (PaymentManager* manager = PaymentManager::instance()) manager->OnPageClosed(orderId);
  });
}

void PaymentManager::OnDestroy() {
  if (live != this) return;
  live = nullptr;
  WebViewManager::reset();  // an open page goes with the screen that opened it
}

int PaymentManager::ReadAmount(std::string_view amountText) {
  try {
    const int amount = ValueExtensions::ToInt(amountText);
    return amount > 0 ? amount : 0;
  } catch (const std::exception&) {
    return 0;  // not a whole number: refused like 0
  }
}

void PaymentManager::Deposit(std::string_view amountText) {
  const int amount = ReadAmount(amountText);
  if (amount <= 0) {
    showDialog(kInvalidAmount);
    return;
  }
  // A page in the system browser may have been left unpaid long ago (nothing on the screen
  // shows it): a new deposit replaces it. The back end credits a payment made there anyway.
  const tp::engine::WebView* page = WebViewManager::lastWebView();
  if (busy_ && page != nullptr && !page->postsMessages() && WebViewManager::openPageOrderId() > 0) {
    spdlog::info("Deposit of {} replaces the payment page of order {}", amount, WebViewManager::openPageOrderId());
    WebViewManager::CloseWebView();
    busy_ = false;
  }
  if (busy_) {
    spdlog::info("Deposit of {} ignored: another deposit is running", amount);
    return;
  }
  StartCoroutine(_CreateOrder(amount));
}

tp::engine::Routine PaymentManager::_CreateOrder(int amount) {
  busy_ = true;
  // Whatever ends this routine (an answer, or its owner going) clears the flag unless the
  // payment page took the deposit over.
  struct BusyScope {
    bool& busy;
    bool handedOver = false;
    ~BusyScope() {
      if (!handedOver) busy = false;
    }
  } scope{busy_};

  BackendResult result;
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine order = CallBackend(
      "CreateOrder", [amount](APIManager& api, const std::string& id) { api.CreateOrder(amount, id); }, result);
  co_await order;
  if (!result.ok) {
    showDialog(result.error);
    co_return;
  }
  if (LocalVariable::orderId <= 0) {
    showDialog(kOrderFailed);
    co_return;
  }
  WebViewManager::InitPayment(LocalVariable::orderId, amount);
  const tp::engine::WebView* page = WebViewManager::lastWebView();
  if (page == nullptr || !page->isVisible()) {
    // Nothing shows the page (a desktop without a browser to open it): say so, rather than
    // wait unseen for a payment the player cannot make.
    spdlog::warn("Payment page of order {} could not be shown", LocalVariable::orderId);
    WebViewManager::CloseWebView();
    showDialog(kPageNotShown);
    co_return;
  }
  scope.handedOver = true;
  if (!page->postsMessages()) StartCoroutine(WatchOrder(LocalVariable::orderId));
}

tp::engine::Routine PaymentManager::WatchOrder(int orderId) {
  for (;;) {
    co_await tp::engine::realtime(kOrderPollSeconds);
    if (WebViewManager::openPageOrderId() != orderId) co_return;
    BackendResult state;
    // The order's state, quietly: no indicator and no dialog while the player is on the page.
    tp::engine::Routine ask = CallBackend(
        "UpdateOrder",
        [orderId](APIManager& api, const std::string& id) {
          api.UpdateOrder(orderId, std::to_string(orderId), "", id);
        },
        state, BackendLoading::None());
    co_await ask;
    if (WebViewManager::openPageOrderId() != orderId) co_return;
    // Anything else ("Payment not received yet.", no answer) may still change: ask again.
    if (state.ok || state.error == kOrderNotPaid || state.error == kOrderNotFound) {
      spdlog::info("Order {} is final ({}): closing its page", orderId, state.ok ? "paid" : state.error);
      WebViewManager::CloseWebView();
      OnPageClosed(orderId);
      co_return;
    }
  }
}

void PaymentManager::OnPageClosed(int orderId) {
  if (orderId <= 0 || orderId == confirmedOrderId_) {
    busy_ = false;
    return;
  }
  confirmedOrderId_ = orderId;
  StartCoroutine(_UpdateOrder(orderId, std::to_string(orderId), ""));
}

tp::engine::Routine PaymentManager::_UpdateOrder(int orderId, std::string txnId, std::string paymentId) {
  busy_ = true;
  struct BusyScope {
    bool& busy;
    ~BusyScope() { busy = false; }
  } scope{busy_};

  BackendResult result;
  const BackendLoading confirming{.text = "Confirming Payment"};
  const BackendLoading refreshing{.text = "Fetching User Details"};
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine confirmation = CallBackend(
      "UpdateOrder",
      [orderId, txnId, paymentId](APIManager& api, const std::string& id) {
        api.UpdateOrder(orderId, txnId, paymentId, id);
      },
      result, confirming);
  co_await confirmation;
  if (!result.ok) {
    showDialog(result.error);
    co_return;
  }
  BackendResult refresh;
  tp::engine::Routine refreshCall = CallBackend(
      "Get User Details", [](APIManager& api, const std::string& id) { api.GetUserDetails(id); }, refresh, refreshing);
  co_await refreshCall;
  if (refresh.ok) onWalletUpdated.invoke();
  showDialog(kTransactionSuccessful);
}

}  // namespace Velmora
