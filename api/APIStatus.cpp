/*
 * Keeps the state and error text of each request in two maps under one id. A caller creates the
 * id, the client settles it, and the caller removes it when done.
 */
#include "api/APIStatus.hpp"

namespace Velmora {

std::string APIStatus::CreateStatus(const std::string& name) {
  // The counter keeps ids apart when names repeat: "Get Stats - 1", then "Get Stats - 2".
  ++index;
  std::string id = name + " - " + std::to_string(index);
  _Status[id] = Status::Waiting;
  _Error[id] = "";
  return id;
}

void APIStatus::SetStatus(const std::string& id, Status status) { _Status[id] = status; }

void APIStatus::SetError(const std::string& id, const std::string& error) { _Error[id] = error; }

Status APIStatus::GetStatus(const std::string& id) {
  auto it = _Status.find(id);
  // An unknown id reads as Failed, so a loop waiting on Waiting ends after a removal.
  return it == _Status.end() ? Status::Failed : it->second;
}

std::string APIStatus::GetError(const std::string& id) {
  auto it = _Error.find(id);
  return it == _Error.end() ? std::string() : it->second;
}

bool APIStatus::isStatusAvailable(const std::string& id) { return _Status.contains(id); }

void APIStatus::CreateError(const std::string& id) { _Error[id] = ""; }

void APIStatus::RemoveError(const std::string& id) { _Error.erase(id); }

void APIStatus::RemoveStatus(const std::string& id) {
  _Status.erase(id);
  _Error.erase(id);
}

void APIStatus::reset() {
  index = 0;
  _Status.clear();
  _Error.clear();
}

}  // namespace Velmora
