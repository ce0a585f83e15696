#pragma once

#include "engine/services/WebView.hpp"

#include <functional>
#include <memory>
#include <string>

namespace tp::engine {
class Services;
class World;
}  // namespace tp::engine

namespace Velmora {

// The payment page in the in-app web view: opens it full screen over the order's address and
// turns the page's "close" message into a UPI payment link for the device. One page at a
// time; reset() (tests) closes it and forgets the settings.
//
// Page messages: only the path "close" counts. Its argument "jsonData" is the JSON of
// PaymentModel; its UPIString is the query of the UPI link, written with "~" for "=" and "`"
// for "&". Text that is not that JSON (a cancelled page) closes the view and opens nothing.
// The PaymentManager configures it when it wakes and resets it when it goes.
// A close hides the view at once and destroys it at the end of the frame, so a second close
// queued in the same frame finds no open page and is ignored.
// Thread safety: main thread only.
class WebViewManager {
 public:
  WebViewManager() = delete;

  // Called once per closed payment page with its order id (the page may not have been paid).
  using ClosedHandler = std::function<void(int orderId)>;

  // Payment page address; it ends with "?" so the order's query can be appended.
  static inline std::string baseUrl;

  // The services that make views and open links, and the world whose frame end destroys a
  // closed view.
  static void Configure(tp::engine::Services& services, tp::engine::World& world, ClosedHandler onClosed);

  // The open payment page, or null.
  [[nodiscard]] static tp::engine::WebView* lastWebView() { return view_.get(); }
  // The order of the open payment page, 0 when none is open.
  [[nodiscard]] static int openPageOrderId() { return view_ ? pageOrderId_ : 0; }
  static tp::engine::WebView& CreateWebView();
  static void InitPayment(int orderId, int amount);
  static void CloseWebView();

  // The address of an order's page: baseUrl + OrderNo, TotalAmount, CustomerName, MobileNo
  // ("91" without a stored mobile), each value percent-encoded.
  [[nodiscard]] static std::string PaymentAddress(int orderId, int amount);
  // "upi://pay?" + the UPIString with its "~" and "`" turned back into "=" and "&".
  [[nodiscard]] static std::string UpiLink(const std::string& upiString);

  static void reset();

 private:
  static void OnPageMessage(const tp::engine::WebViewMessage& message);

  static inline tp::engine::Services* services_ = nullptr;
  static inline tp::engine::World* world_ = nullptr;
  static inline ClosedHandler onClosed_;
  static inline std::shared_ptr<tp::engine::WebView> view_;
  static inline int pageOrderId_ = 0;
};

}  // namespace Velmora
