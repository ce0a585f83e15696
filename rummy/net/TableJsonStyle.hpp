#pragma once
// How every table message meets JSON: keys match letter for letter, and unset text, lists
// and objects go out as null (integers as 0, flags as false). Unknown keys are ignored and
// missing keys read as zero values. Object-typed keys (`cardHistory`, `balanceData`) are
// std::optional so that an unset object goes out as null; an absent one reads as no value,
// and `value_or({})` gives the empty object.

#include "common/json/JsonStyle.hpp"

namespace Velmora::Rummy {

inline constexpr tp::json::JsonStyle kTableJsonStyle{tp::json::KeyMatch::Exact, tp::json::EmptyValues::AsNull};

}  // namespace Velmora::Rummy
