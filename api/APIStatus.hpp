#pragma once

#include "api/records/Status.hpp"

#include <map>
#include <string>

namespace Velmora {

// The registry of back-end request states the screens wait on: a status and an error text
// per status id. Ids are the operation's name, " - " and a counter that only grows, so an
// id is never reused within a process. reset() (tests) empties it and restarts the counter.
// Thread safety: main thread only.
class APIStatus {
 public:
  APIStatus() = delete;

  // A new id set to Waiting with an empty error text.
  [[nodiscard]] static std::string CreateStatus(const std::string& name);
  static void SetStatus(const std::string& id, Status status);
  static void SetError(const std::string& id, const std::string& error);
  // Failed for an unknown id.
  [[nodiscard]] static Status GetStatus(const std::string& id);
  // "" for an unknown id.
  [[nodiscard]] static std::string GetError(const std::string& id);
  [[nodiscard]] static bool isStatusAvailable(const std::string& id);
  static void CreateError(const std::string& id);
  static void RemoveError(const std::string& id);
  static void RemoveStatus(const std::string& id);

  static void reset();

 private:
  static inline int index = 0;
  static inline std::map<std::string, Status> _Status;
  static inline std::map<std::string, std::string> _Error;
};

}  // namespace Velmora
