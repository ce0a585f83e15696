#pragma once

#include <string>

namespace Velmora {

// The wallet's per-build settings.
struct WalletSettings {
  // The payment page; it ends with "?" so an order's query can be appended.
  std::string paymentPageAddress = "http://127.0.0.1:8080/pay?";
  // The support chat: a messaging-app link to the support number.
  std::string supportChatLink = "https://wa.me/910000000000";
};

}  // namespace Velmora
