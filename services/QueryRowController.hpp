#pragma once

#include "api/records/GetQueries.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

namespace Velmora {

class ServicesNavigation;

// One support query in the list: its title and processing state as the back end names it;
// a tap opens it read-only.
// Thread safety: main thread only.
class QueryRowController final : public tp::engine::Component {
 public:
  tp::engine::Ref<tp::engine::Text> Title;
  tp::engine::Ref<tp::engine::Text> Status;
  APIClasses::GetQueries_Data Query;
  ServicesNavigation* navigation = nullptr;
  [[nodiscard]] const APIClasses::GetQueries_Data& QueryDetails() const { return Query; }

  void SetData(const APIClasses::GetQueries_Data& query);
  void ViewQuery();

  static QueryRowController& Make(tp::engine::GameObject& parent, int slot, ServicesNavigation& navigation);
};

}  // namespace Velmora
