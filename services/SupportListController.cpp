/*
 * Supplies PagedListPanel with what is specific to support queries: the shared
 * LocalVariable::Queries as the list, the request for a page, and the rows that show it. Opening
 * the list also resets the chosen query, which the editor panel depends on.
 */
#include "services/SupportListController.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "services/QueryRowController.hpp"
#include "services/ServicesNavigation.hpp"
#include "session/LocalVariable.hpp"

namespace Velmora {

void SupportListController::Build() {
  BuildList("QueryScroll", "QueryRow_Parent", "NoQueryObj", "No queries yet.", 240.0f);
  LobbyWidgets::AddButton(*Content, "AddQueryBtn", "New Query", {500.0f, 80.0f}, {0.0f, 720.0f}).onClick.add([this] {
    OnClickAddQuery();
  });
}

// A default query has a blank title, which SupportCreateController takes as "new".
void SupportListController::OnListOpened() { LocalVariable::selectedQuery = APIClasses::GetQueries_Data{}; }

void SupportListController::OnClickAddQuery() {
  GeneralFX::instance()->PlayButtonSound();
  navigation_.LoadSupportCreate();
}

// With pages of 20, a list of 21 gives the id of record 20 (index 19), and a list of 41 that of
// record 40. A list of exactly 20 gives 0.
int SupportListController::GetQueryIdCap() {
  return LocalVariable::PageCap(LocalVariable::Queries, LocalVariable::supportPageLimit);
}

std::size_t SupportListController::ListSize() const { return LocalVariable::Queries.size(); }

void SupportListController::ClearList() { LocalVariable::Queries.clear(); }

void SupportListController::Request(APIManager& api, int cap, const std::string& statusId) {
  api.GetQueries(cap, statusId);
}

tp::engine::GameObject& SupportListController::MakeRow(tp::engine::GameObject& parent, int slot) {
  return QueryRowController::Make(parent, slot, navigation_).gameObject();
}

void SupportListController::FillRow(tp::engine::GameObject& row, std::size_t index) {
  // The index is not checked, so it must be below ListSize(). The component is there because
  // MakeRow() built the row with it.
  row.getComponent<QueryRowController>()->SetData(LocalVariable::Queries[index]);
}

}  // namespace Velmora
