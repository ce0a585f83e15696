/*
 * Keeps an object's animation state as a list of named, typed parameters. A setter goes through
 * find, which needs both the name and the type to match, while a getter looks up the name alone
 * through parameter. Names stay unique because addParameter is the only place that extends the
 * list, and it refuses a taken name.
 */
#include "engine/scene/Animator.hpp"

#include <algorithm>

namespace tp::engine {

bool Animator::addParameter(std::string name, AnimatorParameterType type) {
  if (parameter(name) != nullptr) return false;
  AnimatorParameter added;
  added.name = std::move(name);
  added.type = type;
  parameters_.push_back(std::move(added));
  return true;
}

// Linear search in declaration order. The pointer refers into the vector, so a later addParameter
// may invalidate it.
const AnimatorParameter* Animator::parameter(std::string_view name) const {
  const auto found =
      std::find_if(parameters_.begin(), parameters_.end(), [&](const AnimatorParameter& p) { return p.name == name; });
  return found == parameters_.end() ? nullptr : &*found;
}

// The cast is sound because this method is not const, so the parameters it reaches are not const
// either.
AnimatorParameter* Animator::find(std::string_view name, AnimatorParameterType type) {
  const auto* found = parameter(name);
  if (found == nullptr || found->type != type) return nullptr;
  return const_cast<AnimatorParameter*>(found);
}

bool Animator::setFloat(std::string_view name, float value) {
  auto* p = find(name, AnimatorParameterType::Float);
  if (p != nullptr) p->floatValue = value;
  return p != nullptr;
}

bool Animator::setInteger(std::string_view name, std::int32_t value) {
  auto* p = find(name, AnimatorParameterType::Int);
  if (p != nullptr) p->intValue = value;
  return p != nullptr;
}

bool Animator::setBool(std::string_view name, bool value) {
  auto* p = find(name, AnimatorParameterType::Bool);
  if (p != nullptr) p->boolValue = value;
  return p != nullptr;
}

bool Animator::setTrigger(std::string_view name) {
  auto* p = find(name, AnimatorParameterType::Trigger);
  if (p != nullptr) p->boolValue = true;
  return p != nullptr;
}

bool Animator::resetTrigger(std::string_view name) {
  auto* p = find(name, AnimatorParameterType::Trigger);
  if (p != nullptr) p->boolValue = false;
  return p != nullptr;
}

// The type is not checked: an Int parameter reads as 0.0 here, since setFloat refuses to write to
// it. An undeclared name gives the same 0.0.
float Animator::getFloat(std::string_view name) const {
  const auto* p = parameter(name);
  return p != nullptr ? p->floatValue : 0.0f;
}

std::int32_t Animator::getInteger(std::string_view name) const {
  const auto* p = parameter(name);
  return p != nullptr ? p->intValue : 0;
}

// Bool and Trigger share boolValue, so this reads both; reading a trigger does not reset it.
bool Animator::getBool(std::string_view name) const {
  const auto* p = parameter(name);
  return p != nullptr && p->boolValue;
}

}  // namespace tp::engine
