/*
 * Builds a transaction row once and refills it for whichever record its slot shows next. Because
 * rows are reused, SetData first clears the labels and resets the amount's colour, so nothing of
 * the former record remains. Variation names come from the game catalogue in LocalVariable::Games.
 */
#include "wallet/TxnHistoryRowController.hpp"

#include "app/ValueExtensions.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Image.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/PagedListPanel.hpp"

#include <algorithm>
#include <cctype>

namespace Velmora {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The display name of the catalogue variation with this id, if any.
const std::string* variationName(int variationId) {
  // The result points into the catalogue itself, so use it at once and do not keep it across a
  // change of Games.
  for (const auto& game : LocalVariable::Games) {
    for (const auto& variation : game.variations) {
      if (variation.id == variationId) return &variation.displayName;
    }
  }
  return nullptr;
}

}  // namespace

TxnHistoryRowController& TxnHistoryRowController::Make(tp::engine::GameObject& parent, int slot) {
  tp::engine::GameObject& row = parent.addChild("Row" + std::to_string(slot));
  row.transform().sizeDelta = {1000.0f, 56.0f};
  // Slot 0 sits at offset 0 and slot 2 at minus two row pitches.
  row.transform().anchoredPosition = {0.0f, -PagedListPanel::kRowPitch * static_cast<float>(slot)};
  auto& controller = row.addComponent<TxnHistoryRowController>();
  using tp::engine::Text;
  controller.Description =
      &LobbyWidgets::AddLabel(row, "Description", "", {520.0f, 56.0f}, {-230.0f, 0.0f}, 26, Text::Align::Left);
  controller.Amount =
      &LobbyWidgets::AddLabel(row, "Amount", "", {220.0f, 56.0f}, {150.0f, 0.0f}, 28, Text::Align::Right);
  controller.TxnDate = &LobbyWidgets::AddLabel(row, "TxnDate", "", {200.0f, 32.0f}, {390.0f, 14.0f}, 22);
  controller.TxnTime = &LobbyWidgets::AddLabel(row, "TxnTime", "", {200.0f, 32.0f}, {390.0f, -16.0f}, 22);
  return controller;
}

void TxnHistoryRowController::ResetData() {
  for (const auto* label : {&Description, &Amount, &TxnDate, &TxnTime}) {
    // A label that is not set is skipped, so this can run before the labels exist.
    if (*label) (*label)->text.clear();
  }
}

void TxnHistoryRowController::SetData(const APIClasses::GetTransactionDetails_Data& transaction) {
  ResetData();
  Transaction = transaction;
  std::string description = transaction.description;
  if (transaction.gameId > 0) {
    // The transaction's gameId is compared with variation ids, not with the ids of the games
    // holding them. An id not in the catalogue leaves the description as it is.
    if (const std::string* name = variationName(transaction.gameId)) description += "\n" + *name;
  }
  Description->text = description;

  // Lower-casing lets "Credit" and "CREDIT" match alike; any other kind keeps the default colour
  // and gets no sign.
  const std::string kind = lowerCase(transaction.txnType);
  std::string prefix;
  Amount->color = kDefaultColor;
  if (kind == "credit") {
    prefix = "+ ";
    Amount->color = kCreditColor;
  } else if (kind == "debit") {
    prefix = "- ";
    Amount->color = kDebitColor;
  }
  Amount->text = prefix + ValueExtensions::ToKMBTFormat(transaction.amount);

  // "day time" splits at position 3 into "day" and "time". With no blank, substr(0, npos) puts the
  // whole text in the date and the time stays empty from ResetData.
  const std::size_t blank = transaction.createTime.find(' ');
  TxnDate->text = transaction.createTime.substr(0, blank);
  if (blank != std::string::npos) TxnTime->text = transaction.createTime.substr(blank + 1);
}

}  // namespace Velmora
