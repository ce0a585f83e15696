#pragma once

#include "services/ServicesSettings.hpp"

namespace tp::engine {
class GameObject;
class Services;
}  // namespace tp::engine

namespace Velmora {

class EditProfileController;
class InboxListController;
class InboxViewController;
class InfoPageController;
class OffersController;
class ProfileController;
class ReferController;
class ServicesNavigation;
class SettingsController;
class SupportCreateController;
class SupportListController;

// The player service panels of the lobby, built hidden in the standard panel frame: the main
// panels under `parent`, the offers' terms (shown above the bars) under `overlays`. The owner keeps the pointers (they
// live as long as the parent) and drives the panels through their Display()/Hide().
struct ServicePanels {
  InboxListController* inboxListController = nullptr;             // "InboxList"
  InboxViewController* inboxViewController = nullptr;             // "InboxView"
  SupportListController* supportListController = nullptr;         // "SupportList"
  SupportCreateController* supportCreateController = nullptr;     // "SupportCreate"
  ProfileController* profileController = nullptr;                 // "Profile"
  EditProfileController* editProfileController = nullptr;         // "EditProfile"
  OffersController* offersController = nullptr;                   // "Offers"
  InfoPageController* offersTermsConditionsController = nullptr;  // "OffersTerms"
  ReferController* referController = nullptr;                     // "Refer"
  SettingsController* settingsController = nullptr;               // "Settings"
  InfoPageController* aboutUsController = nullptr;                // "AboutUs"
  InfoPageController* privacyPolicyController = nullptr;          // "PrivacyPolicy"
  InfoPageController* termsConditionsController = nullptr;        // "TermsConditions"

  static ServicePanels Build(tp::engine::GameObject& parent, tp::engine::GameObject& overlays,
                             ServicesNavigation& navigation, tp::engine::Services& services,
                             const ServicesSettings& settings);
};

}  // namespace Velmora
