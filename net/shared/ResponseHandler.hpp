#pragma once
// A listener table keyed by message "type": screen listeners (dropped when the screen
// changes) and permanent listeners (kept until removed). Dispatch calls the screen
// listeners of the type when it has any, otherwise its permanent listeners, each call
// guarded on its own. One per room; the process-wide tables are ServerResponseHandler and
// CorvaneResponseHandler.
// Thread safety: main thread only.

#include "net/shared/OnServerResponse.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Corvane {

class ResponseHandler {
 public:
  struct Texts {
    std::string removedAll = " ALL Listners Removed";  // logged by the screen-change form
    bool logUnknownType = false;                       // log "Function called for type : "
  };

  ResponseHandler() = default;
  explicit ResponseHandler(Texts texts) : texts_(std::move(texts)) {}
  ~ResponseHandler();
  ResponseHandler(const ResponseHandler&) = delete;
  ResponseHandler& operator=(const ResponseHandler&) = delete;

  // Appends func to the screen list of the type (any earlier entry of it is removed first).
  void AddResponseListener(const std::string& type, OnServerResponse func);
  void AddPermanentResponseListener(const std::string& type, OnServerResponse func);
  // Removes the type with all its listeners from both lists.
  void RemoveListener(const std::string& type);
  // The screen-change form: clears the screen listeners, keeps the permanent ones.
  void RemoveScreenListeners();
  // Clears both lists (rooms).
  void RemoveAllListener();

  void CheckAndCallResponseMethod(const std::string& type, const std::string& rawJson);

  [[nodiscard]] std::size_t screenListenerCount(const std::string& type) const;
  [[nodiscard]] std::size_t permanentListenerCount(const std::string& type) const;

 private:
  using Table = std::map<std::string, std::vector<OnServerResponse>>;
  static std::size_t addTo(Table& table, const std::string& type, OnServerResponse func);

  Table Listeners;
  Table PermanentListeners;
  bool isRemoveOnSceneChange = false;
  std::size_t screenChangeSubscription_ = 0;
  Texts texts_;
};

}  // namespace Corvane
