/*
 * Text helpers for the wallet: a blank check and the player's balance formatted for display.
 */
#include "wallet/WalletText.hpp"

#include "app/ValueExtensions.hpp"
#include "session/LocalPlayer.hpp"

#include <algorithm>
#include <cctype>

namespace Velmora::WalletText {

bool IsBlank(std::string_view text) {
  // isspace is undefined for negative values, hence unsigned char. Empty text counts as blank.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string ProfileBalance() { return ValueExtensions::ToKMBTFormat(LocalPlayer::balance()); }

}  // namespace Velmora::WalletText
