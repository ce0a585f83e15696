/*
 * Walks a subtree depth first and lays out children before their parent, passing over inactive
 * branches whole.
 */
#include "engine/ui/LayoutRebuilder.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/ui/LayoutGroup.hpp"

namespace tp::engine {

void LayoutRebuilder::rebuild(GameObject& root) {
  if (!root.activeInHierarchy()) return;
  for (std::size_t i = 0; i < root.childCount(); ++i) rebuild(root.child(i));
  // A disabled layout places nothing, though its descendants were still visited above.
  if (auto* layout = root.getComponent<LayoutGroup>(); layout != nullptr && layout->enabled()) layout->rebuild();
}

}  // namespace tp::engine
