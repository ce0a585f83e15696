#pragma once
// The one settings loader of every program: defaults from the settings record, then a
// JSON settings file (--config FILE), then command-line flags, then the record's own check.
//
// A settings record is a struct with default member values, described with
// BOOST_DESCRIBE_STRUCT, that may carry
//   static constexpr tp::settings::SettingInfo settingInfo[] = {{"gameServers", "--game-server", "..."}};
// to give a field its flag name and help text (others get "--kebab-case-name"; fields of a
// described base take their entry from the base's list unless the record's own names them), and
//   std::string validate() const;   // empty when fine, else one line naming the bad setting
// List fields take a repeatable flag. `--help` lists every setting with its default.
// Thread safety: call from the main thread at start-up.

#include "common/json/JsonRecord.hpp"
#include "common/settings/detail/CommandLine.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace tp::settings {

struct SettingInfo {
  std::string_view name;  // field name
  std::string_view flag;  // "--port"; empty for the default kebab-case flag
  std::string_view help;
  // A secret: read from the settings file only, never a flag (flags show in ps); it must be
  // given as text (a number is refused), and no message shows its value.
  bool secret = false;
};

// What loading produced: settings to run with, or an exit code and text to print
// (help on standard output with code 0, one error line on standard error with code 2).
template <class T>
struct LoadOutcome {
  std::optional<T> settings;
  int exitCode = 0;
  std::string message;
};

namespace detail {

// The SettingInfo entry of a field: from T's own list first, then from its described bases,
// so settings shared by several programs describe their flags once, in the base.
template <class T>
const SettingInfo* findSettingInfo(std::string_view name) {
  if constexpr (requires { T::settingInfo; }) {
    for (const SettingInfo& info : T::settingInfo) {
      if (info.name == name) return &info;
    }
  }
  const SettingInfo* found = nullptr;
  boost::mp11::mp_for_each<boost::describe::describe_bases<T, boost::describe::mod_public>>([&](auto base) {
    if (found == nullptr) found = findSettingInfo<typename decltype(base)::type>(name);
  });
  return found;
}

}  // namespace detail

template <class T>
[[nodiscard]] LoadOutcome<T> load(std::string_view program, std::string_view about, int argc, const char* const* argv) {
  T settings{};
  std::vector<detail::FieldSpec> fields;
  boost::mp11::mp_for_each<json::detail::MembersOf<T>>([&](auto member) {
    using Field = std::remove_cvref_t<decltype(settings.*member.pointer)>;
    detail::FieldSpec described{std::string(member.name),
                                detail::kebabFlag(member.name),
                                "",
                                json::toJson(settings.*member.pointer),
                                json::detail::IsVector<Field>::value,
                                detail::ValueKind::Other};
    if constexpr (json::detail::IsVector<Field>::value)
      described.kind = detail::valueKindOf<typename Field::value_type>();
    else described.kind = detail::valueKindOf<Field>();
    if (const SettingInfo* info = detail::findSettingInfo<T>(member.name)) {
      if (!info->flag.empty()) described.flag = std::string(info->flag);
      described.help = std::string(info->help);
      described.secret = info->secret;
    }
    fields.push_back(std::move(described));
  });

  detail::CommandLine line = detail::parseCommandLine(program, about, fields, argc, argv);
  if (line.helpRequested) return {std::nullopt, 0, std::move(line.helpText)};
  if (!line.error.empty()) return {std::nullopt, 2, std::move(line.error)};

  // One JSON object holding every value given, file values first, flags over them.
  boost::json::object merged;
  if (line.configPath) {
    std::string error;
    auto file = detail::readSettingsFile(*line.configPath, fields, error);
    if (!file) return {std::nullopt, 2, std::move(error)};
    merged = std::move(*file);
  }
  for (auto& [name, value] : line.overrides) merged[name] = std::move(value);

  std::string error;
  boost::mp11::mp_for_each<json::detail::MembersOf<T>>([&](auto member) {
    if (!error.empty()) return;
    auto it = merged.find(member.name);
    if (it == merged.end()) return;
    using Field = std::remove_cvref_t<decltype(settings.*member.pointer)>;
    const bool secret = std::any_of(fields.begin(), fields.end(),
                                    [&](const detail::FieldSpec& f) { return f.name == member.name && f.secret; });
    std::string why;
    std::optional<Field> value;
    if (secret && !it->value().is_string()) why = "expected a text";
    else value = json::fromValue<Field>(it->value(), &why);
    if (!value) {
      error = secret ? detail::badSecretMessage(member.name, line.sourceOf(member.name, fields), why)
                     : detail::badValueMessage(member.name, line.sourceOf(member.name, fields), it->value(), why);
      return;
    }
    settings.*member.pointer = std::move(*value);
  });
  if (!error.empty()) return {std::nullopt, 2, std::move(error)};
  if constexpr (requires { settings.validate(); }) {
    if (std::string why = settings.validate(); !why.empty()) return {std::nullopt, 2, std::move(why)};
  }
  return {std::move(settings), 0, {}};
}

}  // namespace tp::settings
