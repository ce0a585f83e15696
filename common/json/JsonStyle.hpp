#pragma once
// How one family of records meets JSON. A record opts in with
//   static constexpr tp::json::JsonStyle jsonStyle{...};
// and records without it use the default (exact keys, empty values written as they are).

namespace tp::json {

enum class KeyMatch {
  Exact,       // keys must match field names letter for letter (table and layer records)
  IgnoreCase,  // an exact match first, then one that differs only in letter case (back end)
};

enum class EmptyValues {
  AsIs,    // "" and [] are written as "" and []
  AsNull,  // empty text, empty lists and empty optionals are written as null
};

struct JsonStyle {
  KeyMatch keys = KeyMatch::Exact;
  EmptyValues empty = EmptyValues::AsIs;
};

template <class T>
constexpr JsonStyle jsonStyleOf() {
  if constexpr (requires { T::jsonStyle; }) {
    return T::jsonStyle;
  } else {
    return JsonStyle{};
  }
}

}  // namespace tp::json
