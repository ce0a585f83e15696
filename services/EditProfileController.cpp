/*
 * Runs the form on which a player edits or first enters personal details. Build creates the
 * widgets and has to come first, because OnDisplayed writes through them when it refills every
 * field from LocalPlayer. Tapping an avatar changes only the preview and selectedAvatarIndex;
 * nothing leaves the form until OnClickSave has trimmed and checked the input. The coroutine then
 * sends the values and, on success, leads on to the profile or back to the lobby.
 */
#include "services/EditProfileController.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "services/ProfileText.hpp"
#include "services/ServicesNavigation.hpp"
#include "services/AvatarController.hpp"
#include "session/LocalPlayer.hpp"
#include "wallet/WalletText.hpp"

#include <algorithm>

namespace Velmora {

void EditProfileController::Build() {
  // Filled once here; InitStateDropdown later sorts this same vector in place and looks positions
  // up in it.
  States = ProfileText::States();
  Balance = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 70.0f}, {0.0f, 800.0f}, 36);
  Profile = &LobbyWidgets::AddImage(*Content, "Profile", "", {200.0f, 200.0f}, {0.0f, 650.0f});
  tp::engine::GameObject& avatars = Content->addChild("Avatar_Parent");
  avatars.transform().anchoredPosition = {0.0f, 360.0f};  // between the preview and the name
  Avatar_Parent = &avatars;
  const auto input = [this](const char* name, const char* hint, float y, std::size_t limit) {
    return &LobbyWidgets::AddInputField(*Content, name, hint, {900.0f, 100.0f}, {0.0f, y},
                                        tp::engine::InputField::ContentType::Standard, limit);
  };
  NameInput = input("NameInput", "Name", 120.0f, 0);
  IdInput = input("IdInput", "User Id", 0.0f, 0);
  // The id is for display only: OnClickSave does not read this field.
  IdInput->interactable = false;
  AddressInput = input("AddressInput", "Address (at least 20 characters)", -120.0f, 200);
  EmailInput = input("EmailInput", "E-mail", -240.0f, 254);

  tp::engine::GameObject& dropdown = Content->addChild("StateDropdown");
  dropdown.transform().sizeDelta = {900.0f, 100.0f};
  dropdown.transform().anchoredPosition = {0.0f, -360.0f};
  dropdown.addComponent<tp::engine::Image>("input_bg");
  StateDropdown = &dropdown.addComponent<tp::engine::Dropdown>();
  StateDropdown->captionText =
      &LobbyWidgets::AddLabel(dropdown, "Label", "", {860.0f, 100.0f}, {0.0f, 0.0f}, 36, tp::engine::Text::Align::Left);
  LobbyWidgets::AddButton(*Content, "SaveBtn", "Save", {500.0f, 120.0f}, {0.0f, -520.0f}).onClick.add([this] {
    OnClickSave();
  });
}

void EditProfileController::OnDisplayed() {
  SetTitle(LocalPlayer::isSignUpDone() ? "Edit Profile" : "Sign Up");
  NameInput->setText(LocalPlayer::name());
  IdInput->setText(LocalPlayer::userId());
  AddressInput->setText(LocalPlayer::address());
  EmailInput->setText(LocalPlayer::emailId());
  InitStateDropdown(LocalPlayer::state());
  Balance->text = WalletText::ProfileBalance();
  // Starting again from the stored avatar drops a pick that was made earlier but not saved.
  selectedAvatarIndex = LocalPlayer::avatarId();
  Profile->sprite = GeneralFX::instance()->GetProfilePicture(selectedAvatarIndex, false);
  LoadAvatars();
}

void EditProfileController::InitStateDropdown(const std::string& selectedValue) {
  StateDropdown->clearOptions();
  // Sorting has to precede both addOptions and the search, so that a position in States is also
  // the option's position in the dropdown. If the sorted list were A, B, C, a selected value of B
  // would give 1; a value not in the list falls back to 0.
  std::sort(States.begin(), States.end());
  StateDropdown->addOptions(States);
  const auto found = std::find(States.begin(), States.end(), selectedValue);
  StateDropdown->setValueWithoutNotify(found != States.end() ? static_cast<int>(found - States.begin()) : 0);
}

void EditProfileController::ClearAllAvatars() {
  // The loop ends only because setParent lowers childCount on each pass. With destroy alone the
  // child would stay in the list until the frame's end and the loop would never finish.
  while (Avatar_Parent->childCount() > 0) {
    tp::engine::GameObject& choice = Avatar_Parent->child(Avatar_Parent->childCount() - 1);
    choice.setParent(nullptr, false);  // out of the list at once, gone at the frame's end
    world().destroy(choice);
  }
}

void EditProfileController::LoadAvatars() {
  ClearAllAvatars();
  const std::vector<std::string>& avatars = GeneralFX::instance()->Avatars;
  // Picture 0 is left out of the count, so 9 pictures offer 8 choices with indices 1 to 8. An
  // empty list gives -1, which is not used because the loop body does not run.
  const int offered = static_cast<int>(avatars.size()) - 1;
  for (std::size_t i = 1; i < avatars.size(); ++i) {  // the first picture is not offered
    // The index counts from the start of the full picture list, so the number stored as the chosen
    // avatar still names the same entry there.
    const int index = static_cast<int>(i);
    const std::string sprite = avatars[i];
    AvatarController::Make(*Avatar_Parent, index, offered).SetData(sprite, [this, index, sprite] {
      Profile->sprite = sprite;
      selectedAvatarIndex = index;
    });
  }
}

void EditProfileController::OnClickSave() {
  const std::string name = ProfileText::Trim(NameInput->text());
  const std::string address = ProfileText::Trim(AddressInput->text());
  const std::string email = ProfileText::Trim(EmailInput->text());
  const std::vector<std::string>& options = StateDropdown->options();
  const int chosen = StateDropdown->value();
  // The dropdown's value is checked against the options before it is used as an index; a negative
  // or too large one yields an empty state.
  const std::string state = chosen >= 0 && static_cast<std::size_t>(chosen) < options.size()
                                ? ProfileText::Trim(options[static_cast<std::size_t>(chosen)])
                                : std::string();
  // An empty text from CheckDetails means the details are accepted; otherwise the text is the
  // reason shown, and nothing is sent.
  if (const std::string refusal = ProfileText::CheckDetails(name, address, email); !refusal.empty()) {
    GeneralFX::instance()->ShowDialog(refusal);
    return;
  }
  StartCoroutine(_UpdateUserDetails(name, address, state, email));
}

// The strings are taken by value because the coroutine goes on after OnClickSave has returned and
// its locals are gone.
tp::engine::Routine EditProfileController::_UpdateUserDetails(std::string playerName, std::string address,
                                                              std::string state, std::string emailId) {
  // Fixed at the start, so tapping another picture during the wait does not alter the request.
  const int avatar = selectedAvatarIndex;
  BackendResult result;
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine call = CallBackend(
      "Update User Details",
      [&, avatar](APIManager& api, const std::string& id) {
        api.UpdateUserDetails(playerName, address, state, emailId, avatar, id);
      },
      result);
  // The request lambda and result refer to this coroutine's own variables, which stay alive while
  // it is suspended here. The result may be read only after this wait.
  co_await call;
  if (!result.ok) {
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  if (LocalPlayer::isSignUpDone()) {
    // The dialog's action captures the navigation itself and not the panel, so it does not depend
    // on this form when it runs.
    ServicesNavigation& navigation = navigation_;
    GeneralFX::instance()->ShowDialog(kSaved, [&navigation] { navigation.LoadProfile(); });
  } else {
    navigation_.ReloadLobby();  // its user-details fetch finds the sign-up done
  }
}

}  // namespace Velmora
