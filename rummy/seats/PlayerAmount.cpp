/*
 * Writes the amount into the label at once, then rebuilds the object's layout from a coroutine
 * that first waits for the end of the frame.
 */
#include "rummy/seats/PlayerAmount.hpp"

#include "engine/core/Waits.hpp"
#include "engine/ui/LayoutRebuilder.hpp"

namespace Velmora::Rummy {

void PlayerAmount::SetData(const std::string& amount) {
  if (Amount) Amount->text = amount;
  StartCoroutine(relayout());
}

tp::engine::Routine PlayerAmount::relayout() {
  co_await tp::engine::endOfFrame();
  tp::engine::LayoutRebuilder::rebuild(gameObject());
}

}  // namespace Velmora::Rummy
