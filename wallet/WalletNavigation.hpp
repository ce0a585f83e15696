#pragma once

namespace Velmora {

namespace APIClasses {
struct GetGameDetails_Game;
}

// The panel switches the wallet's panels ask of the screen that owns them (the lobby's
// MainSceneUiHandler): each hides what is up and shows the named panel. The wallet knows
// nothing else of its owner.
// Thread safety: main thread only.
class WalletNavigation {
 public:
  virtual ~WalletNavigation() = default;

  virtual void LoadWallet() = 0;
  virtual void LoadDeposit() = 0;
  virtual void LoadTxnHistory() = 0;
  // The withdrawal panel, or the bank details panel while any payout detail is missing.
  virtual void LoadWithdraw() = 0;
  virtual void LoadAccount() = 0;
  // The game whose room list was shown last, or null: the history lists that game only.
  [[nodiscard]] virtual const APIClasses::GetGameDetails_Game* lastLoadedRoom() const = 0;
};

}  // namespace Velmora
