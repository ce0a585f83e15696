#include "lobby/BackendCall.hpp"

#include "api/APIManager.hpp"
#include "api/APIStatus.hpp"
#include "app/GeneralFX.hpp"
#include "app/LoadingController.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/Ref.hpp"

namespace Velmora {
namespace {

// The status and the indicator of one call. Whatever ends the call (its answer, or its
// owner stopping the routine mid-wait) takes both down, so a panel the player leaves
// neither keeps a spinner up nor a status in the registry.
class CallScope {
 public:
  CallScope(const std::string& statusName, const BackendLoading& loading) : id_(APIStatus::CreateStatus(statusName)) {
    GeneralFX* fx = GeneralFX::instance();
    if (!loading.show || fx == nullptr) return;
    indicator_ = fx->ShowLoading();
    if (indicator_ && !loading.text.empty()) indicator_->SetData_Default(loading.text);
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  ~CallScope() {
    APIStatus::RemoveStatus(id_);
    GeneralFX* fx = GeneralFX::instance();
    if (indicator_ && fx != nullptr) fx->HideLoading(indicator_.get());
  }

  [[nodiscard]] const std::string& id() const { return id_; }
  void keepIndicator() { indicator_.reset(); }

 private:
  std::string id_;
  tp::engine::Ref<LoadingController> indicator_;
};

}  // namespace

tp::engine::Routine CallBackend(std::string statusName, BackendRequest request, BackendResult& result,
                                BackendLoading loading) {
  CallScope scope(statusName, loading);
  const std::string& id = scope.id();
  if (APIManager* api = APIManager::instance()) {
    request(*api, id);
  } else {
    APIStatus::SetError(id, std::string(APIManager::kRequestError));
    APIStatus::SetStatus(id, Status::Failed);
  }
  co_await tp::engine::waitWhile([&id] { return APIStatus::GetStatus(id) == Status::Waiting; });

  result.ok = APIStatus::GetStatus(id) == Status::Success;
  result.error = result.ok ? std::string() : APIStatus::GetError(id);
  if (!result.ok && loading.keepOnFailure) scope.keepIndicator();
}

tp::engine::Routine CallBackend(std::string statusName, BackendRequest request, BackendResult& result) {
  return CallBackend(std::move(statusName), std::move(request), result, BackendLoading());
}

}  // namespace Velmora
