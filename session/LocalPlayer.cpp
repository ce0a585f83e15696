/*
 * Keeps the player's profile in one process-wide struct and moves it to and from a key-value
 * store. LoadData() fills the struct, the getters and setters work on it in memory, and SaveData()
 * writes all of it back. The expected order is setStore(), LoadData(), then use and SaveData().
 * Amounts and flags are stored as text, so the helpers below turn them back into values and fall
 * back when the text does not read.
 */
#include "session/LocalPlayer.hpp"

#include "engine/services/KeyValueStore.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace Velmora {
namespace {

// The profile's values with their defaults for a missing key.
struct Profile {
  std::string userId;
  std::string authToken;
  std::string name = "Guest";
  std::string mobile;
  std::string referralCode;
  std::string address;
  std::string state;
  std::string emailId;
  int avatarId = 0;
  double balance = 0;
  double cash = 0;
  double win = 0;
  double bonus = 0;
  bool isLoggedIn = false;
  bool isMusicEnabled = true;
  bool isSoundEnabled = true;
  bool isVibrateEnabled = true;
};

Profile profile;
// Raised by LoadData(), with or without a store, and lowered only by reset().
bool loaded = false;
// Not owned: nothing here deletes it, so the store must outlive its use or be replaced through
// setStore().
tp::engine::KeyValueStore* kvStore = nullptr;

// Empty text counts as blank, since all_of is true for an empty range. The unsigned char parameter
// matters: std::isspace is undefined for negative values, which bytes of UTF-8 text can be as
// plain char.
bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because this form of std::equal takes no end for b and would read
  // past a shorter one.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Reads an amount stored as text. A missing key reads as "0", so the fallback is used only for
// text that is present but unreadable.
double readAmount(std::string_view key, double fallback) {
  const std::string text = kvStore->getString(key, "0");
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text has to be a finite number. "12.5" reads as 12.5, while "12.5x" stops before the
  // end and is refused; "inf" parses without an error, so only the isfinite test catches it.
  if (ec != std::errc{} || ptr != end || text.empty() || !std::isfinite(value)) {
    spdlog::warn("LocalPlayer :: stored {} is not a number ('{}'); reading {}", key, text, fallback);
    return fallback;
  }
  return value;
}

// A missing key yields the fallback's own text and so takes the normal path without a warning.
// Case is ignored, so "true" is accepted, while "1" is logged and gives the fallback.
bool readFlag(std::string_view key, bool fallback) {
  const std::string text = kvStore->getString(key, fallback ? "True" : "False");
  if (equalsIgnoreCase(text, "True")) return true;
  if (equalsIgnoreCase(text, "False")) return false;
  spdlog::warn("LocalPlayer :: stored {} is not True or False ('{}'); reading {}", key, text,
               fallback ? "True" : "False");
  return fallback;
}

int readInt(std::string_view key, int fallback) {
  const std::int64_t value = kvStore->getInt(key, fallback);
  // The store returns 64 bits. A value such as 3000000000 does not fit a 32-bit int, and is
  // refused here rather than cut to a different number by the cast.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    spdlog::warn("LocalPlayer :: stored {} is out of range ({}); reading {}", key, value, fallback);
    return fallback;
  }
  return static_cast<int>(value);
}

// Writes the shortest text that std::from_chars reads back as the same double, independent of the
// locale: 0.1 becomes "0.1". That form needs far fewer than 64 characters for any double, so the
// error code is not examined.
std::string amountText(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

void flushStore() {
  if (kvStore != nullptr) kvStore->flush();
}

}  // namespace

void LocalPlayer::setStore(tp::engine::KeyValueStore* store) { kvStore = store; }
tp::engine::KeyValueStore* LocalPlayer::store() { return kvStore; }

void LocalPlayer::LoadData() {
  const Profile defaults;
  // Without a store the profile still counts as loaded, so callers can go on with the defaults. A
  // store attached later is not read until LoadData() is called again.
  if (kvStore == nullptr) {
    spdlog::warn("LocalPlayer :: no key-value store; the profile holds its defaults");
    profile = defaults;
    loaded = true;
    return;
  }
  // Values are gathered in a separate struct and moved over in one step, so the live profile never
  // holds a mix of old and new fields.
  Profile read;
  read.userId = kvStore->getString("_userId", defaults.userId);
  read.authToken = kvStore->getString("_authToken", defaults.authToken);
  read.name = kvStore->getString("_name", defaults.name);
  read.mobile = kvStore->getString("_mobile", defaults.mobile);
  read.referralCode = kvStore->getString("_referralCode", defaults.referralCode);
  read.address = kvStore->getString("_address", defaults.address);
  read.state = kvStore->getString("_state", defaults.state);
  read.emailId = kvStore->getString("_emailId", defaults.emailId);
  read.avatarId = readInt("_avatarId", defaults.avatarId);
  read.balance = readAmount("_balance", 0);
  read.cash = readAmount("_cash", 0);
  read.win = readAmount("_win", 0);
  read.bonus = readAmount("_bonus", 0);
  read.isLoggedIn = readFlag("_isLoggedIn", defaults.isLoggedIn);
  read.isMusicEnabled = readFlag("_isMusicEnabled", defaults.isMusicEnabled);
  read.isSoundEnabled = readFlag("_isSoundEnabled", defaults.isSoundEnabled);
  read.isVibrateEnabled = readFlag("_isVibrateEnabled", defaults.isVibrateEnabled);
  profile = std::move(read);
  loaded = true;
}

void LocalPlayer::SaveData() {
  if (!loaded || kvStore == nullptr) return;
  // The spelling must stay one that readFlag() accepts, or the flags would load as their defaults.
  const auto flag = [](bool value) { return value ? "True" : "False"; };
  kvStore->setString("_userId", profile.userId);
  kvStore->setString("_authToken", profile.authToken);
  kvStore->setString("_name", profile.name);
  kvStore->setString("_mobile", profile.mobile);
  kvStore->setString("_referralCode", profile.referralCode);
  kvStore->setString("_address", profile.address);
  kvStore->setString("_state", profile.state);
  kvStore->setString("_emailId", profile.emailId);
  kvStore->setInt("_avatarId", profile.avatarId);
  kvStore->setString("_balance", amountText(profile.balance));
  kvStore->setString("_cash", amountText(profile.cash));
  kvStore->setString("_win", amountText(profile.win));
  kvStore->setString("_bonus", amountText(profile.bonus));
  kvStore->setString("_isLoggedIn", flag(profile.isLoggedIn));
  kvStore->setString("_isMusicEnabled", flag(profile.isMusicEnabled));
  kvStore->setString("_isSoundEnabled", flag(profile.isSoundEnabled));
  kvStore->setString("_isVibrateEnabled", flag(profile.isVibrateEnabled));
  // The setters above only hand the values to the store; this flush asks it to write them out.
  kvStore->flush();
}

bool LocalPlayer::isLoaded() { return loaded; }

// Drops the store as well, so SaveData() does nothing until both setStore() and LoadData() have
// been called again.
void LocalPlayer::reset() {
  profile = Profile{};
  loaded = false;
  kvStore = nullptr;
}

// Defines a getter and setter pair for a plain value. The getter's name doubles as the Profile
// field's name, so the two must match exactly.
#define TP_PROFILE_VALUE(Type, getter, setter)          \
  Type LocalPlayer::getter() { return profile.getter; } \
  void LocalPlayer::setter(Type value) {                \
    profile.getter = value;                             \
    flushStore();                                       \
  }
// The text form returns a reference into the live profile. A later setter, LoadData() or reset()
// changes what the caller sees through it, so copy the string to keep it.
#define TP_PROFILE_TEXT(getter, setter)                               \
  const std::string& LocalPlayer::getter() { return profile.getter; } \
  void LocalPlayer::setter(std::string value) {                       \
    profile.getter = std::move(value);                                \
    flushStore();                                                     \
  }

TP_PROFILE_TEXT(userId, setUserId)
TP_PROFILE_TEXT(authToken, setAuthToken)
TP_PROFILE_TEXT(name, setName)
TP_PROFILE_TEXT(mobile, setMobile)
TP_PROFILE_TEXT(referralCode, setReferralCode)
TP_PROFILE_TEXT(address, setAddress)
TP_PROFILE_TEXT(state, setState)
TP_PROFILE_TEXT(emailId, setEmailId)
TP_PROFILE_VALUE(int, avatarId, setAvatarId)
TP_PROFILE_VALUE(double, balance, setBalance)
TP_PROFILE_VALUE(double, cash, setCash)
TP_PROFILE_VALUE(double, win, setWin)
TP_PROFILE_VALUE(double, bonus, setBonus)
TP_PROFILE_VALUE(bool, isLoggedIn, setIsLoggedIn)
TP_PROFILE_VALUE(bool, isMusicEnabled, setIsMusicEnabled)
TP_PROFILE_VALUE(bool, isSoundEnabled, setIsSoundEnabled)
TP_PROFILE_VALUE(bool, isVibrateEnabled, setIsVibrateEnabled)

#undef TP_PROFILE_VALUE
#undef TP_PROFILE_TEXT

bool LocalPlayer::isSignUpDone() { return !isBlank(profile.address) && !isBlank(profile.emailId); }

}  // namespace Velmora
