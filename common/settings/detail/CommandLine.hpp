#pragma once
// Non-template half of the settings loader: command-line parsing (CLI11 lives only in the
// .cpp) and the settings file. Not for use outside common/settings.

#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tp::settings::detail {

// The kind of one value (of a list's elements for list fields), for reading flag text.
enum class ValueKind { Text, Integer, Number, Flag, Other };

struct FieldSpec {
  std::string name;  // field name, the key in the settings file
  std::string flag;  // "--port"
  std::string help;
  std::string defaultJson;  // the default, as JSON text, for --help
  bool isList = false;      // repeatable flag
  ValueKind kind = ValueKind::Text;
  bool secret = false;  // settings file only, text only, never shown in a message
};

template <class T>
constexpr ValueKind valueKindOf() {
  if constexpr (std::is_same_v<T, bool>) return ValueKind::Flag;
  else if constexpr (std::is_integral_v<T>) return ValueKind::Integer;
  else if constexpr (std::is_floating_point_v<T>) return ValueKind::Number;
  else if constexpr (std::is_same_v<T, std::string>) return ValueKind::Text;
  else return ValueKind::Other;
}

struct CommandLine {
  bool helpRequested = false;
  std::string helpText;
  std::string error;
  std::optional<std::string> configPath;
  // Values given as flags, already turned into JSON values of the field's kind.
  std::vector<std::pair<std::string, boost::json::value>> overrides;

  std::vector<std::string> givenAsFlag;  // field names set on the command line

  // "--port" when the value came from a flag, else "the settings file NAME".
  std::string sourceOf(std::string_view name, const std::vector<FieldSpec>& fields) const;
};

std::string kebabFlag(std::string_view fieldName);

CommandLine parseCommandLine(std::string_view program, std::string_view about, const std::vector<FieldSpec>& fields,
                             int argc, const char* const* argv);

// Reads a settings file: one JSON object whose keys are field names. Unknown keys are an
// error (a misspelt setting must not pass silently).
std::optional<boost::json::object> readSettingsFile(const std::string& path, const std::vector<FieldSpec>& fields,
                                                    std::string& error);

std::string badValueMessage(std::string_view name, const std::string& source, const boost::json::value& value,
                            const std::string& why);
// The same for a secret setting: names it and says why, never shows the value.
std::string badSecretMessage(std::string_view name, const std::string& source, const std::string& why);

}  // namespace tp::settings::detail
