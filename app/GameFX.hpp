#pragma once

#include "engine/scene/Behaviour.hpp"

#include <functional>
#include <string>

namespace tp::engine {
class GameObject;
}

namespace Velmora {

class DialogBoxController;

// The table screen's front to the feedback service: the same dialogs and toasts, dressed in
// the table's own pictures (sprite names; empty keeps the service's look).
// Thread safety: main thread only.
class GameFX final : public tp::engine::Behaviour {
 public:
  using Action = std::function<void()>;

  ~GameFX() override;
  [[nodiscard]] static GameFX* instance();

  std::string ToastBG;
  std::string DialogBG;
  std::string YesBtn;
  std::string NoBtn;
  std::string OkBtn;

  DialogBoxController* ShowDialog(const std::string& message, tp::engine::GameObject* parent = nullptr,
                                  Action onYesClicked = {}, Action onNoClicked = {}, bool isAutoRejectEnabled = false);
  void ShowToast(const std::string& message, tp::engine::GameObject* parent = nullptr, double duration = 2.0);
  void ShowExitDialog();
  [[nodiscard]] bool isDialogOpen() const;
  void CloseDialog(DialogBoxController* controller);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Velmora
