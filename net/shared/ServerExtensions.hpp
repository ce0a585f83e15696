#pragma once
// JSON helpers of the layer, over the project's record layer: records are written with
// every field under its declared name, read by exact key, unknown keys ignored.
// Thread safety: pure functions.

#include "common/json/JsonRecord.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Corvane {

// Raised by FromJson when a text is not the record it should be.
class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ServerExtensions {
 public:
  static constexpr std::string_view kNullObject = "NULL OBJECT";

  template <class T>
    requires(!std::is_pointer_v<T>)
  [[nodiscard]] static std::string ToJson(const T& record) { return tp::json::toJson(record); }
  // A missing record is written as "NULL OBJECT".
  template <class T>
  [[nodiscard]] static std::string ToJson(const T* record) {
    return record ? tp::json::toJson(*record) : std::string(kNullObject);
  }
  template <class T>
  [[nodiscard]] static std::string ToJson(const std::shared_ptr<T>& record) {
    return ToJson(static_cast<const T*>(record.get()));
  }
  template <class T>
  [[nodiscard]] static std::string ToJson(const std::optional<T>& record) {
    return record ? tp::json::toJson(*record) : std::string(kNullObject);
  }

  // Reads a record; throws JsonReadError naming the problem.
  template <class T>
  [[nodiscard]] static T FromJson(std::string_view text) {
    std::string error;
    auto record = tp::json::fromJson<T>(text, &error);
    if (!record) throw JsonReadError(error);
    return std::move(*record);
  }
};

}  // namespace Corvane
