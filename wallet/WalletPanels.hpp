#pragma once

#include "wallet/WalletSettings.hpp"

namespace tp::engine {
class GameObject;
class Services;
}  // namespace tp::engine

namespace Velmora {

class AccountController;
class DepositController;
class PaymentManager;
class TxnHistoryController;
class WalletController;
class WalletNavigation;
class WithdrawController;

// The wallet's lobby panels, built hidden under one parent in the standard panel frame, with
// the PaymentManager that runs their deposits. The owner keeps the pointers (they live as
// long as the parent) and drives the panels through their Display()/Hide().
struct WalletPanels {
  WalletController* walletController = nullptr;          // "Wallet"
  DepositController* depositController = nullptr;        // "Deposit"
  WithdrawController* withdrawController = nullptr;      // "Withdraw"
  AccountController* accountController = nullptr;        // "Account"
  TxnHistoryController* txnHistoryController = nullptr;  // "TxnHistory"
  PaymentManager* paymentManager = nullptr;              // "PaymentManager"

  static WalletPanels Build(tp::engine::GameObject& parent, WalletNavigation& navigation,
                            tp::engine::Services& services, const WalletSettings& settings);
};

}  // namespace Velmora
