#pragma once
// The schema migrations of SqliteStore, oldest first (migration N takes the file from
// user_version N-1 to N), and the default seed of a fresh file.

#include <span>

namespace tp::backend::schema {

[[nodiscard]] std::span<const char* const> migrations();
[[nodiscard]] const char* defaultSeed();

}  // namespace tp::backend::schema
