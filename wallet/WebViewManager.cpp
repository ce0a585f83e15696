/*
 * Runs one payment page at a time through static state. Configure() must come first; InitPayment()
 * then opens the view on the order's address and remembers the order id. The page answers through
 * OnPageMessage(), which tries to open the UPI link, closes the view and hands the order id to the
 * closed handler.
 */
#include "wallet/WebViewManager.hpp"

#include "api/APIManager.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/WebViewService.hpp"
#include "engine/services/UrlOpener.hpp"
#include "engine/services/Services.hpp"
#include "session/LocalPlayer.hpp"
#include "wallet/PaymentModel.hpp"
#include "wallet/WalletText.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>

namespace Velmora {
void WebViewManager::Configure(tp::engine::Services& services, tp::engine::World& world, ClosedHandler onClosed) {
  services_ = &services;
  world_ = &world;
  onClosed_ = std::move(onClosed);
}

tp::engine::WebView& WebViewManager::CreateWebView() {
  // A page that is still open is reused, so a second InitPayment() loads the new address into the
  // same view and replaces the remembered order id.
  if (view_) return *view_;
  if (services_ == nullptr) throw std::logic_error("WebViewManager is not configured");
  view_ = services_->webViews().createWebView();
  view_->setMessageHandler(&WebViewManager::OnPageMessage);
  return *view_;
}

std::string WebViewManager::PaymentAddress(int orderId, int amount) {
  const std::string& mobile = LocalPlayer::mobile();
  // With order 12 and amount 500 the query starts "OrderNo=12&TotalAmount=500". A mobile of white
  // space only also falls back to "91".
  return baseUrl + "OrderNo=" + APIManager::QueryValue(std::to_string(orderId)) +
         "&TotalAmount=" + APIManager::QueryValue(std::to_string(amount)) +
         "&CustomerName=" + APIManager::QueryValue(LocalPlayer::name()) +
         "&MobileNo=" + APIManager::QueryValue(WalletText::IsBlank(mobile) ? std::string("91") : mobile);
}

std::string WebViewManager::UpiLink(const std::string& upiString) {
  std::string link = "upi://pay?" + upiString;
  std::replace(link.begin(), link.end(), '~', '=');
  std::replace(link.begin(), link.end(), '`', '&');
  return link;
}

void WebViewManager::InitPayment(int orderId, int amount) {
  tp::engine::WebView& view = CreateWebView();
  tp::engine::WebViewFrame frame;
  if (world_ != nullptr) {
    frame.width = static_cast<int>(world_->screenSize().x);
    frame.height = static_cast<int>(world_->screenSize().y);
  }
  view.setFrame(frame);
  view.loadUrl(PaymentAddress(orderId, amount));
  view.show(false);
  pageOrderId_ = orderId;
}

void WebViewManager::CloseWebView() {
  if (!view_) return;
  // Moving the pointer out makes lastWebView() null at once, while the copy captured below keeps
  // the view alive until the frame ends.
  std::shared_ptr<tp::engine::WebView> closing = std::move(view_);
  view_.reset();
  closing->hide();
  // The page may be delivering its message right now: the view goes when the frame ends.
  if (world_ != nullptr) world_->loop().atEndOfFrame([closing] {});
}

void WebViewManager::OnPageMessage(const tp::engine::WebViewMessage& message) {
  spdlog::info("Payment page message: {}", message.raw);
  if (message.path != "close") return;
  if (!view_) {
    spdlog::info("Payment page message ignored: the page is already closed");
    return;
  }
  const std::string jsonData = message.arg("jsonData");
  spdlog::info("Payment page data: {}", jsonData);
  // A parse error and a link that does not open both end in the catch and are only logged, so the
  // view is still closed and the handler still told.
  try {
    const auto payment = ValueExtensions::FromJson<PaymentModel>(jsonData);
    const std::string link = UpiLink(payment.UPIString);
    spdlog::info("Opening UPI link: {}", link);
    if (services_ == nullptr || !services_->urlOpener().openUrl(link)) {
      throw std::runtime_error("the device could not open the UPI link");
    }
  } catch (const std::exception& e) {
    spdlog::warn("Payment page close without a payment app: {}", e.what());
  }
  const int orderId = pageOrderId_;
  CloseWebView();
  // Called after the close, so the handler finds no open page and may start another payment from
  // here.
  if (onClosed_) onClosed_(orderId);
}

void WebViewManager::reset() {
  // Unlike CloseWebView(), this neither hides the view nor waits for the end of the frame, and the
  // closed handler is not called.
  view_.reset();
  services_ = nullptr;
  world_ = nullptr;
  onClosed_ = nullptr;
  pageOrderId_ = 0;
  baseUrl.clear();
}

}  // namespace Velmora
