#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/core/Routine.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Dropdown.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <vector>

namespace Velmora {

class ServicesNavigation;

// The profile form: name, avatar, address, state and e-mail, checked on the device before they
// are sent. It is also the sign-up form a new player completes before the lobby: then saving
// opens the lobby again instead of the profile.
// Thread safety: main thread only.
class EditProfileController final : public LobbyPanel {
 public:
  static constexpr const char* kSaved = "Profile saved successfully.";

  explicit EditProfileController(ServicesNavigation& navigation) : navigation_(navigation) {}

  tp::engine::Ref<tp::engine::Text> Balance;
  tp::engine::Ref<tp::engine::Image> Profile;
  tp::engine::Ref<tp::engine::GameObject> Avatar_Parent;
  tp::engine::Ref<tp::engine::InputField> NameInput;
  tp::engine::Ref<tp::engine::InputField> IdInput;
  tp::engine::Ref<tp::engine::InputField> AddressInput;
  tp::engine::Ref<tp::engine::InputField> EmailInput;
  tp::engine::Ref<tp::engine::Dropdown> StateDropdown;
  int selectedAvatarIndex = 0;
  std::vector<std::string> States;

  void InitStateDropdown(const std::string& selectedValue);
  void ClearAllAvatars();
  void LoadAvatars();
  void OnClickSave();

  void Build();

 protected:
  void OnDisplayed() override;

 private:
  tp::engine::Routine _UpdateUserDetails(std::string playerName, std::string address, std::string state,
                                         std::string emailId);

  ServicesNavigation& navigation_;
};

}  // namespace Velmora
