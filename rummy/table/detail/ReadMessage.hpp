#pragma once
// Reads one table message into its record where it enters the table: a text that is not the
// record is logged with the message type and gives nothing.
// Thread safety: pure, callable from any thread.

#include "common/json/JsonRecord.hpp"

#include <spdlog/spdlog.h>

#include <optional>
#include <string>

namespace Velmora::Rummy::detail {

template <class Record>
[[nodiscard]] std::optional<Record> readMessage(const std::string& rawJson, const char* type) {
  std::string error;
  auto record = tp::json::fromJson<Record>(rawJson, &error);
  if (!record) spdlog::error("Table :: \"{}\" does not read: {}", type, error);
  return record;
}

}  // namespace Velmora::Rummy::detail
