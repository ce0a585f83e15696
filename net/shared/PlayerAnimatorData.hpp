#pragma once
// The animation state of one sync object: every animator parameter with its type
// (1 float, 3 integer, 4 bool, 9 trigger), name and value as text ("True"/"False" for bools
// and triggers), the three lists in parameter order. Carried as JSON text inside
// PlayerTransformUpdate's "AnimatorData".

#include "common/json/JsonRecord.hpp"

#include <string>
#include <vector>

namespace Corvane {

struct PlayerAnimatorData {
  std::vector<int> Types;
  std::vector<std::string> ParameterNames;
  std::vector<std::string> Values;
};
BOOST_DESCRIBE_STRUCT(PlayerAnimatorData, (), (Types, ParameterNames, Values))

}  // namespace Corvane
