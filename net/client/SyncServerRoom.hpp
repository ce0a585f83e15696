#pragma once
// What an object-sync component needs of the server room it belongs to: the room's listener
// table and a send to every player of the room. The server library's room handle is one.
// A component keeps only a weak hold (lifeToken) on its room, so a room that goes away while
// its objects live is simply no longer used.
// Thread safety: main thread only.

#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/OnServerResponse.hpp"

#include <memory>
#include <string>

namespace Corvane {

class SyncServerRoom {
 public:
  SyncServerRoom(const SyncServerRoom&) = delete;
  SyncServerRoom& operator=(const SyncServerRoom&) = delete;

  virtual void AddResponseListener(const std::string& type, OnServerResponse func) = 0;
  virtual void RemoveListener(const std::string& type) = 0;
  virtual void SendDataToAll(const std::string& Data, ConnectionProtocols protocol) = 0;

  // Expires when the room is destroyed.
  [[nodiscard]] std::weak_ptr<const void> lifeToken() const { return life_; }

 protected:
  SyncServerRoom() = default;
  ~SyncServerRoom() = default;

 private:
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace Corvane
