#pragma once
// How every back-end record meets JSON: answers match keys without regard to letter case,
// requests are written with every field in declared order, empty values as they are.
// Missing keys keep the record's defaults and unknown keys are ignored.

#include "common/json/JsonStyle.hpp"

namespace Velmora::APIClasses {

inline constexpr tp::json::JsonStyle kBackendJsonStyle{tp::json::KeyMatch::IgnoreCase, tp::json::EmptyValues::AsIs};

}  // namespace Velmora::APIClasses
