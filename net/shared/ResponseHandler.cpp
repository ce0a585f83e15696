/*
 * Keeps callbacks per message type in a screen table and a permanent one, and hands a message's
 * raw JSON to the callbacks of one of them. The first screen listener also subscribes the object
 * to the screen-change notice, whose callback empties the screen table; the destructor ends that
 * subscription.
 */
#include "net/shared/ResponseHandler.hpp"

#include "net/shared/NetLog.hpp"
#include "net/shared/ScreenChangeNotice.hpp"

#include <algorithm>
#include <exception>

namespace Corvane {

ResponseHandler::~ResponseHandler() {
  // The subscribed callback holds a raw this, so it must go before the object does. The flag is
  // never cleared, so once it is set the id is valid.
  if (isRemoveOnSceneChange) ScreenChangeNotice::unsubscribe(screenChangeSubscription_);
}

std::size_t ResponseHandler::addTo(Table& table, const std::string& type, OnServerResponse func) {
  auto& list = table[type];
  // Adding a listener again moves it to the end instead of doubling it: with A, B listed, adding A
  // gives B, A and returns 2.
  list.erase(std::remove(list.begin(), list.end(), func), list.end());
  list.push_back(std::move(func));
  return list.size();
}

void ResponseHandler::AddResponseListener(const std::string& type, OnServerResponse func) {
  // One subscription serves for the object's life: clearing the screen table leaves it in place,
  // so later listeners need no new one.
  if (!isRemoveOnSceneChange) {
    isRemoveOnSceneChange = true;
    screenChangeSubscription_ = ScreenChangeNotice::subscribe([this] { RemoveScreenListeners(); });
  }
  const std::size_t count = addTo(Listeners, type, std::move(func));
  NetLog::Log("Listener added for type " + type + " => " + std::to_string(count));
}

void ResponseHandler::AddPermanentResponseListener(const std::string& type, OnServerResponse func) {
  const std::size_t count = addTo(PermanentListeners, type, std::move(func));
  NetLog::Log("Permanent listener added for type " + type + " => " + std::to_string(count));
}

void ResponseHandler::RemoveListener(const std::string& type) {
  Listeners.erase(type);
  PermanentListeners.erase(type);
}

void ResponseHandler::RemoveScreenListeners() {
  Listeners.clear();
  NetLog::Log(texts_.removedAll);
}

void ResponseHandler::RemoveAllListener() {
  Listeners.clear();
  PermanentListeners.clear();
}

void ResponseHandler::CheckAndCallResponseMethod(const std::string& type, const std::string& rawJson) {
  const Table* table = nullptr;
  // A key that is present has a non-empty list, since addTo appends at once and removal erases the
  // whole key. One screen listener therefore hides all permanent ones of its type.
  if (auto it = Listeners.find(type); it != Listeners.end()) table = &Listeners;
  else if (PermanentListeners.count(type) != 0) table = &PermanentListeners;
  if (table == nullptr) {
    if (texts_.logUnknownType) NetLog::Log("Function called for type : " + type);
    return;
  }
  // A listener may add or remove listeners while it runs: call the list as it was.
  const std::vector<OnServerResponse> listeners = table->at(type);
  for (const OnServerResponse& listener : listeners) {
    try {
      listener(rawJson);
    } catch (const std::exception& e) {
      NetLog::Error("Error in listener for type " + type + " :: " + e.what());
    } catch (...) {
      NetLog::Error("Error in listener for type " + type + " :: unknown error");
    }
  }
}

std::size_t ResponseHandler::screenListenerCount(const std::string& type) const {
  auto it = Listeners.find(type);
  return it == Listeners.end() ? 0 : it->second.size();
}

std::size_t ResponseHandler::permanentListenerCount(const std::string& type) const {
  auto it = PermanentListeners.find(type);
  return it == PermanentListeners.end() ? 0 : it->second.size();
}

}  // namespace Corvane
