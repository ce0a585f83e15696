#pragma once

#include "engine/scene/Component.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tp::engine {

// The kinds of animator parameter (numbered as animation tools number them).
enum class AnimatorParameterType : std::int32_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

// One named parameter and its value; only the field of its type is meaningful.
struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float floatValue = 0.0f;
  std::int32_t intValue = 0;
  bool boolValue = false;  // bools and triggers
};

// The animation state of an object as named parameters (float, integer, bool, trigger), kept
// in the order they were declared. There is no state machine here: a trigger stays set until
// resetTrigger. Setting a parameter that was not declared, or one of another type, does
// nothing and returns false.
// Thread safety: main thread only.
class Animator final : public Component {
 public:
  // Declares a parameter (at its zero value); false when the name is taken.
  bool addParameter(std::string name, AnimatorParameterType type);
  [[nodiscard]] const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
  [[nodiscard]] const AnimatorParameter* parameter(std::string_view name) const;

  bool setFloat(std::string_view name, float value);
  bool setInteger(std::string_view name, std::int32_t value);
  bool setBool(std::string_view name, bool value);
  bool setTrigger(std::string_view name);
  bool resetTrigger(std::string_view name);

  [[nodiscard]] float getFloat(std::string_view name) const;
  [[nodiscard]] std::int32_t getInteger(std::string_view name) const;
  [[nodiscard]] bool getBool(std::string_view name) const;  // bools and triggers

 private:
  [[nodiscard]] AnimatorParameter* find(std::string_view name, AnimatorParameterType type);

  std::vector<AnimatorParameter> parameters_;
};

}  // namespace tp::engine
