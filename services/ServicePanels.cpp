/*
 * Creates the lobby's service panels and returns plain pointers to them. Each goes through the add
 * helper, which puts it in the lobby frame and then lets it build its own widgets. The navigation
 * and services objects are passed on by reference, and panels such as the offers and referral ones
 * keep that reference, so both must outlive the panels.
 */
#include "services/ServicePanels.hpp"

#include "engine/scene/GameObject.hpp"
#include "lobby/LobbyPanelFrame.hpp"
#include "services/EditProfileController.hpp"
#include "services/InboxListController.hpp"
#include "services/InboxViewController.hpp"
#include "services/InfoPageController.hpp"
#include "services/OffersController.hpp"
#include "services/ProfileController.hpp"
#include "services/ReferController.hpp"
#include "services/ServicesNavigation.hpp"
#include "services/SettingsController.hpp"
#include "services/SupportCreateController.hpp"
#include "services/SupportListController.hpp"

namespace Velmora {
namespace {

// In these page texts adjacent literals are joined without a separator, so each piece but the last
// must end in a space to keep the words apart.
constexpr const char* kAboutUs =
    "Tavrel Paplu is a place to play 13-card Indian Rummy with friends and players across the country: points, "
    "pool and deals tables, with fair dealing and quick payouts.";
constexpr const char* kPrivacyPolicy =
    "We keep only what we need to run your account: your mobile number, profile, game results and wallet records. "
    "We never sell them, and we share them only where the law requires it.";
constexpr const char* kTermsConditions =
    "Play is for adults in states where skill games for money are allowed. One account per person. Deposits, "
    "winnings and withdrawals follow the limits shown in the wallet.";
constexpr const char* kOffersTerms =
    "Offer rewards are credited as bonus after the games that earn them are settled. Rewards and prizes may change "
    "or end at any time; abuse of an offer forfeits its rewards.";

// Build comes second because the panels add their widgets to Content, which has to exist by then.
// Forwarding keeps navigation and services as references, as the constructors expect, and lets the
// page texts be passed on as temporaries. The returned pointer carries no ownership.
template <class Panel, class... Args>
Panel* add(tp::engine::GameObject& parent, const char* name, const char* title, Args&&... args) {
  Panel& panel = AddLobbyPanel<Panel>(parent, name, title, std::forward<Args>(args)...);
  panel.Build();
  return &panel;
}

}  // namespace

ServicePanels ServicePanels::Build(tp::engine::GameObject& parent, tp::engine::GameObject& overlays,
                                   ServicesNavigation& navigation, tp::engine::Services& services,
                                   const ServicesSettings& settings) {
  // The pointers start out null and are filled one by one, so a new panel needs both a member in
  // the struct and a line here.
  ServicePanels panels;
  panels.inboxListController = add<InboxListController>(parent, "InboxList", "Inbox", navigation);
  panels.inboxViewController = add<InboxViewController>(parent, "InboxView", "Message");
  panels.supportListController = add<SupportListController>(parent, "SupportList", "Support", navigation);
  panels.supportCreateController = add<SupportCreateController>(parent, "SupportCreate", "Query", navigation);
  panels.profileController = add<ProfileController>(parent, "Profile", "Profile", navigation);
  panels.editProfileController = add<EditProfileController>(parent, "EditProfile", "Edit Profile", navigation);
  panels.offersController = add<OffersController>(parent, "Offers", "Offers", navigation);
  // The only panel placed under overlays, and one of two titled "Terms & Conditions"; the object
  // names OffersTerms and TermsConditions tell them apart.
  panels.offersTermsConditionsController =
      add<InfoPageController>(overlays, "OffersTerms", "Terms & Conditions", std::string(kOffersTerms));
  panels.referController = add<ReferController>(parent, "Refer", "Refer & Earn", services);
  // The site address is the only value taken from the settings argument.
  panels.settingsController =
      add<SettingsController>(parent, "Settings", "Settings", navigation, services, settings.siteAddress);
  // The plain text pages share one class and differ just in name, title and text, so another such
  // page needs no class of its own.
  panels.aboutUsController = add<InfoPageController>(parent, "AboutUs", "About Us", std::string(kAboutUs));
  panels.privacyPolicyController =
      add<InfoPageController>(parent, "PrivacyPolicy", "Privacy Policy", std::string(kPrivacyPolicy));
  panels.termsConditionsController =
      add<InfoPageController>(parent, "TermsConditions", "Terms & Conditions", std::string(kTermsConditions));
  return panels;
}

}  // namespace Velmora
