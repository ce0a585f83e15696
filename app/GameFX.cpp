/*
 * Forwards dialog and toast requests to GeneralFX and holds no dialog state of its own. Each call
 * looks the service up afresh; without one, requests do nothing, ShowDialog returns null and
 * isDialogOpen is false. Awake makes the instance current.
 */
#include "app/GameFX.hpp"

#include "app/DialogBoxController.hpp"
#include "app/GeneralFX.hpp"

namespace Velmora {
namespace {
GameFX* live = nullptr;
}

GameFX::~GameFX() {
  // The check matters when a newer instance has already taken over in Awake: the old one must not
  // clear its pointer.
  if (live == this) live = nullptr;
}

GameFX* GameFX::instance() { return live; }

void GameFX::Awake() { live = this; }

void GameFX::OnDestroy() {
  if (live == this) live = nullptr;
}

DialogBoxController* GameFX::ShowDialog(const std::string& message, tp::engine::GameObject* parent, Action onYesClicked,
                                        Action onNoClicked, bool isAutoRejectEnabled) {
  GeneralFX* fx = GeneralFX::instance();
  if (fx == nullptr) return nullptr;
  DialogBoxController* dialog =
      fx->ShowDialog(message, std::move(onYesClicked), std::move(onNoClicked), isAutoRejectEnabled, parent);
  // Null comes back for an empty message or a template without a controller.
  if (dialog != nullptr) dialog->SetSprites(DialogBG, YesBtn, NoBtn, OkBtn);
  return dialog;
}

void GameFX::ShowToast(const std::string& message, tp::engine::GameObject* parent, double duration) {
  if (GeneralFX* fx = GeneralFX::instance()) fx->ShowToast(message, duration, ToastBG, parent);
}

void GameFX::ShowExitDialog() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->ShowExitDialog();
}

bool GameFX::isDialogOpen() const {
  const GeneralFX* fx = GeneralFX::instance();
  return fx != nullptr && fx->isDialogOpen();
}

void GameFX::CloseDialog(DialogBoxController* controller) {
  if (GeneralFX* fx = GeneralFX::instance()) fx->CloseDialog(controller);
}

}  // namespace Velmora
