#pragma once

#include "api/records/GetTransactionDetails.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

namespace Velmora {

// One row of the transaction history: what it was (with the game's variation when it was a
// game's), the signed amount, and the date and time.
// Thread safety: main thread only.
class TxnHistoryRowController final : public tp::engine::Component {
 public:
  static constexpr tp::engine::Color kCreditColor{0.2f, 0.8f, 0.3f, 1.0f};
  static constexpr tp::engine::Color kDebitColor{1.0f, 1.0f, 1.0f, 1.0f};
  static constexpr tp::engine::Color kDefaultColor{0.85f, 0.85f, 0.85f, 1.0f};

  tp::engine::Ref<tp::engine::Text> Description;
  tp::engine::Ref<tp::engine::Text> Amount;
  tp::engine::Ref<tp::engine::Text> TxnDate;
  tp::engine::Ref<tp::engine::Text> TxnTime;
  APIClasses::GetTransactionDetails_Data Transaction;
  [[nodiscard]] const APIClasses::GetTransactionDetails_Data& TransactionDetails() const { return Transaction; }

  void SetData(const APIClasses::GetTransactionDetails_Data& transaction);
  void ResetData();

  // A row object under `parent` with the four labels and this controller.
  static TxnHistoryRowController& Make(tp::engine::GameObject& parent, int slot);
};

}  // namespace Velmora
