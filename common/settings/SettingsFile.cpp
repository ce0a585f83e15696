/*
 * Turns command-line flags and a JSON settings file into values the settings loader can merge.
 * parseCommandLine registers a flag for each field that is not secret, lets CLI11 collect the raw
 * texts and converts them through scalarFromText into overrides; readSettingsFile reads the file
 * and checks its keys. Both report bad input as text, in the result's error or the error argument,
 * which the caller must look at before using the values. The message builders word the errors for
 * values that do not fit their field.
 */
#include "common/settings/detail/CommandLine.hpp"

#include <CLI/CLI.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

namespace tp::settings::detail {

namespace {

// Gives one JSON value, or nothing if the text does not fit the kind. Numbers must use up the
// whole text: as an Integer "80" passes, while "80x", "" and a value beyond 64 bits fail. Other
// parses the text as JSON, so a string given that way needs its own quotes.
std::optional<boost::json::value> scalarFromText(const std::string& text, ValueKind kind) {
  switch (kind) {
    case ValueKind::Text:
      return boost::json::value(text);
    case ValueKind::Integer: {
      std::int64_t v = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
      return boost::json::value(v);
    }
    case ValueKind::Number: {
      double v = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
      return boost::json::value(v);
    }
    case ValueKind::Flag:
      if (text == "true" || text == "1" || text == "yes" || text == "on") return boost::json::value(true);
      if (text == "false" || text == "0" || text == "no" || text == "off") return boost::json::value(false);
      return std::nullopt;
    case ValueKind::Other: {
      boost::system::error_code ec;
      auto v = boost::json::parse(text, ec);
      if (ec) return std::nullopt;
      return v;
    }
  }
  return std::nullopt;
}

std::string_view kindText(ValueKind kind) {
  switch (kind) {
    case ValueKind::Text:
      return "a text";
    case ValueKind::Integer:
      return "a whole number";
    case ValueKind::Number:
      return "a number";
    case ValueKind::Flag:
      return "true or false";
    case ValueKind::Other:
      return "JSON";
  }
  return "a value";
}

std::string_view typeName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Text:
      return "TEXT";
    case ValueKind::Integer:
      return "INT";
    case ValueKind::Number:
      return "NUMBER";
    case ValueKind::Flag:
      return "BOOL";
    case ValueKind::Other:
      return "JSON";
  }
  return "VALUE";
}

}  // namespace

// An underscore or a capital starts a new word, so gameServers and game_servers both give
// --game-servers. Each capital counts: serverURL gives --server-u-r-l. Comparing the size with the
// two leading dashes keeps an underscore or capital at the front from adding a third.
std::string kebabFlag(std::string_view fieldName) {
  std::string flag = "--";
  for (char c : fieldName) {
    if (c == '_') {
      if (flag.size() > 2) flag.push_back('-');
    } else if (std::isupper(static_cast<unsigned char>(c))) {
      if (flag.size() > 2 && flag.back() != '-') flag.push_back('-');
      flag.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else {
      flag.push_back(c);
    }
  }
  return flag;
}

// Flags override the file, so a field in givenAsFlag is credited to its flag even when the file
// sets it too.
std::string CommandLine::sourceOf(std::string_view name, const std::vector<FieldSpec>& fields) const {
  if (std::find(givenAsFlag.begin(), givenAsFlag.end(), name) != givenAsFlag.end()) {
    for (const auto& f : fields) {
      if (f.name == name) return f.flag;
    }
  }
  return "the settings file " + configPath.value_or("");
}

CommandLine parseCommandLine(std::string_view program, std::string_view about, const std::vector<FieldSpec>& fields,
                             int argc, const char* const* argv) {
  CommandLine result;
  CLI::App app{std::string(about), std::string(program)};
  app.get_formatter()->column_width(34);
  std::string configPath;
  app.add_option("--config", configPath, "JSON settings file; flags override its values")->type_name("FILE");

  // CLI11 keeps a reference to each slot until parse runs. Map nodes stay in place as others are
  // inserted, so those references hold.
  std::map<std::string, std::vector<std::string>> given;
  std::string secretHelp;
  for (const auto& field : fields) {
    // A secret gets no flag, so trying to pass one fails as an unknown option; the help footer
    // lists it instead.
    if (field.secret) {
      secretHelp += "\n  " + field.name + ": " + field.help;
      continue;
    }
    auto& slot = given[field.name];
    std::string help = field.help.empty() ? field.name : field.help;
    help += "  [setting \"" + field.name + "\", default " + field.defaultJson + "]";
    CLI::Option* option = app.add_option(field.flag, slot, help);
    option->type_name(std::string(typeName(field.kind)));  // CLI11 marks list flags with "..."
    // A list flag takes one value each time it is given and keeps them all; with extra arguments
    // allowed it would also swallow the words after its value. A single-value flag given twice
    // keeps the last one.
    if (field.isList) option->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    else option->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }

  if (!secretHelp.empty())
    app.footer(
        "Settings file only (no flag, so they never show in the process list; a file that holds one must be\n"
        "readable by its owner only):" +
        secretHelp);
  // CallForHelp derives from ParseError, so it must be caught first or --help would be reported as
  // an error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.helpRequested = true;
    result.helpText = app.help();
    return result;
  } catch (const CLI::ParseError& e) {
    result.error = std::string(program) + ": " + e.what();
    return result;
  }
  if (!configPath.empty()) result.configPath = configPath;

  for (const auto& field : fields) {
    // Secret fields were not put in the map; the lookup adds an empty list for them, and they are
    // skipped like a flag that was not given.
    const auto& texts = given[field.name];
    if (texts.empty()) continue;
    result.givenAsFlag.push_back(field.name);
    auto bad = [&](const std::string& text) {
      result.error = "bad value for " + field.flag + ": \"" + text + "\" is not " + std::string(kindText(field.kind));
    };
    if (field.isList) {
      boost::json::array list;
      for (const auto& text : texts) {
        auto v = scalarFromText(text, field.kind);
        // bad sets the error through its reference to result, then the comma expression yields
        // result, so the first bad value ends the parse.
        if (!v) return bad(text), result;
        list.push_back(std::move(*v));
      }
      result.overrides.emplace_back(field.name, std::move(list));
    } else {
      auto v = scalarFromText(texts.back(), field.kind);
      if (!v) return bad(texts.back()), result;
      result.overrides.emplace_back(field.name, std::move(*v));
    }
  }
  return result;
}

std::optional<boost::json::object> readSettingsFile(const std::string& path, const std::vector<FieldSpec>& fields,
                                                    std::string& error) {
  // On Linux a directory can be opened as a stream, so it is ruled out first. A missing path does
  // not count as a directory and is reported by the open check below.
  std::error_code kindError;
  if (std::filesystem::is_directory(path, kindError)) {
    error = "cannot read settings file " + path + ": it is a directory";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read settings file " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = "cannot read settings file " + path;
    return std::nullopt;
  }
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(text.str(), ec);
  if (ec) {
    error = "settings file " + path + " is not JSON: " + ec.message();
    return std::nullopt;
  }
  if (!v.is_object()) {
    error = "settings file " + path + " must hold one JSON object";
    return std::nullopt;
  }
  std::string secrets;
  for (const auto& entry : v.get_object()) {
    const std::string_view key = entry.key();
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const FieldSpec& f) { return f.name == key; });
    if (field == fields.end()) {
      error = "unknown setting \"" + std::string(key) + "\" in " + path;
      return std::nullopt;
    }
    if (field->secret) secrets += (secrets.empty() ? "" : ", ") + std::string(key);
  }
  // A file that holds a secret is as private as a key file: nobody but its owner may read it.
  struct stat info {};
  // Only a file that sets a secret needs private permissions, so this has to wait until the keys
  // are known. Mode 0600 passes, 0640 is refused, and a failing stat is treated as a refusal.
  if (!secrets.empty() && (::stat(path.c_str(), &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)) {
    error = "settings file " + path + " holds " + secrets + " and must be readable by its owner only (chmod 600)";
    return std::nullopt;
  }
  return std::move(v.get_object());
}

// why is printed as it stands, so the caller must keep the value out of it.
std::string badSecretMessage(std::string_view name, const std::string& source, const std::string& why) {
  return "bad setting \"" + std::string(name) + "\" (" + source + "): " + why + " (the value is not shown)";
}

// Prints the value itself, so it is for fields that are not secret; load chooses between the two.
std::string badValueMessage(std::string_view name, const std::string& source, const boost::json::value& value,
                            const std::string& why) {
  return "bad setting \"" + std::string(name) + "\" (" + source + "): " + boost::json::serialize(value) + " — " + why;
}

}  // namespace tp::settings::detail
