#pragma once

#include <string>

namespace tp::engine {
class KeyValueStore;
}

namespace Velmora {

// The signed-in player's profile as the device keeps it: identity and session token,
// personal details, the four wallet amounts and the sound and vibration preferences. Each
// value is persisted under the key of its field name ("_userId", "_balance", ...).
//
// A setter changes the value in memory and asks the store to flush its pending writes; the
// value itself reaches the store at the next SaveData(). SaveData() does nothing until the
// first LoadData(), so an early pause cannot overwrite the store with defaults.
// Stored text that does not read (an amount that is not a number, a flag other than
// "True"/"False") is logged and reads as the key's default; it never stops the load.
// One profile per process; reset() (tests) forgets the values and the store.
// Thread safety: main thread only.
class LocalPlayer {
 public:
  LocalPlayer() = delete;

  // The store every load, save and flush goes to; none means nothing is read or written.
  static void setStore(tp::engine::KeyValueStore* store);
  [[nodiscard]] static tp::engine::KeyValueStore* store();

  static void LoadData();
  static void SaveData();
  [[nodiscard]] static bool isLoaded();
  static void reset();

  [[nodiscard]] static const std::string& userId();
  static void setUserId(std::string value);
  [[nodiscard]] static const std::string& authToken();
  static void setAuthToken(std::string value);
  [[nodiscard]] static const std::string& name();
  static void setName(std::string value);
  [[nodiscard]] static const std::string& mobile();
  static void setMobile(std::string value);
  [[nodiscard]] static const std::string& referralCode();
  static void setReferralCode(std::string value);
  [[nodiscard]] static const std::string& address();
  static void setAddress(std::string value);
  [[nodiscard]] static const std::string& state();
  static void setState(std::string value);
  [[nodiscard]] static const std::string& emailId();
  static void setEmailId(std::string value);
  [[nodiscard]] static int avatarId();
  static void setAvatarId(int value);

  [[nodiscard]] static double balance();
  static void setBalance(double value);
  [[nodiscard]] static double cash();
  static void setCash(double value);
  [[nodiscard]] static double win();
  static void setWin(double value);
  [[nodiscard]] static double bonus();
  static void setBonus(double value);

  [[nodiscard]] static bool isLoggedIn();
  static void setIsLoggedIn(bool value);
  [[nodiscard]] static bool isMusicEnabled();
  static void setIsMusicEnabled(bool value);
  [[nodiscard]] static bool isSoundEnabled();
  static void setIsSoundEnabled(bool value);
  [[nodiscard]] static bool isVibrateEnabled();
  static void setIsVibrateEnabled(bool value);

  // Neither address nor e-mail is empty or white space.
  [[nodiscard]] static bool isSignUpDone();
};

}  // namespace Velmora
