/*
 * Checks tp::settings::load, which fills a described struct from its defaults, then from the JSON
 * file named by --config, then from flags, each overriding the one before. The outcome holds
 * settings on success; otherwise it holds a message and an exit code, 0 for help and 2 for bad
 * input. run() covers ServerSettings with any list of arguments, and SettingsFileTest supplies the
 * file, its permissions and its removal.
 */
#include "common/settings/SettingsLoader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct ServerSettings {
  int port = 7000;
  std::string logLevel = "info";
  bool useUdp = false;
  double pingSeconds = 1.5;
  std::vector<std::string> gameServers;

  // An empty flag means the name is made from the field, so port becomes --port. Fields without an
  // entry get a flag too, as logLevel does with --log-level; an entry is needed only for help text
  // or another flag name.
  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"port", "", "port to listen on"},
      {"gameServers", "--game-server", "a game server as HOST:PORT"},
  };
  // Runs on the values already read, and an empty text means they are good. For --port 70000 the
  // number parses, but it is above 65535, so the load fails with this message.
  std::string validate() const {
    if (port < 0 || port > 65535) return "bad setting \"port\": " + std::to_string(port) + " is not a port";
    return {};
  }
};
BOOST_DESCRIBE_STRUCT(ServerSettings, (), (port, logLevel, useUdp, pingSeconds, gameServers))

// Settings shared by programs live in a base; a program adds its own and may rename a flag.
struct SharedSettings {
  int port = 1;
  std::string portFile;
  static constexpr tp::settings::SettingInfo settingInfo[] = {{"port", "", "shared port help"},
                                                              {"portFile", "--write-port", "shared port file"}};
};
BOOST_DESCRIBE_STRUCT(SharedSettings, (), (port, portFile))

struct ProgramSettings : SharedSettings {
  // Defaults are taken from a constructed object, so the 9 set here replaces the base's 1 both in
  // the help and in the loaded settings.
  ProgramSettings() { port = 9; }
  int seats = 6;
  // This hides the base's array of the same name, yet the base's entries must still count; the
  // test below looks for both.
  static constexpr tp::settings::SettingInfo settingInfo[] = {{"seats", "", "seats a room"}};
};
BOOST_DESCRIBE_STRUCT(ProgramSettings, (SharedSettings), (seats))

TEST(SettingsLoader, BaseFieldsKeepTheirFlagsAndHelp) {
  const char* help[] = {"program", "--help"};
  auto shown = tp::settings::load<ProgramSettings>("program", "test", 2, help);
  for (const char* text : {"shared port help", "--write-port", "shared port file", "seats a room", "default 9"})
    EXPECT_NE(shown.message.find(text), std::string::npos) << text << "\n" << shown.message;
  // The count passed to load must match this array, program name included: five here.
  const char* args[] = {"program", "--write-port", "p.txt", "--seats", "4"};
  auto out = tp::settings::load<ProgramSettings>("program", "test", 5, args);
  ASSERT_TRUE(out.settings) << out.message;
  EXPECT_EQ(out.settings->portFile, "p.txt");
  EXPECT_EQ(out.settings->port, 9);
  EXPECT_EQ(out.settings->seats, 4);
}

// Puts the program name in front, since load expects arguments laid out as in main, where the
// first is not a flag.
tp::settings::LoadOutcome<ServerSettings> run(std::vector<const char*> args) {
  args.insert(args.begin(), "server");
  return tp::settings::load<ServerSettings>("server", "test server", static_cast<int>(args.size()), args.data());
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // Owner-only unless told otherwise, as a settings file with secrets must be.
  std::string write(const std::string& text, std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                                            std::filesystem::perms::owner_write) {
    // The test's name is part of the path, so tests of this fixture do not share a file. Within
    // one test each write() replaces the file of the one before.
    path_ = std::filesystem::temp_directory_path() /
            ("tp-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    std::ofstream(path_) << text;
    std::filesystem::permissions(path_, perms);
    return path_.string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::filesystem::path path_;
};

TEST(SettingsLoader, DefaultsThenFlags) {
  auto none = run({});
  ASSERT_TRUE(none.settings) << none.message;
  EXPECT_EQ(none.settings->port, 7000);
  EXPECT_EQ(none.settings->logLevel, "info");

  // A repeated --game-server adds to the list in the order given, and a bool flag takes its value
  // as a separate argument.
  auto flags = run({"--port", "9000", "--log-level", "debug", "--use-udp", "true", "--game-server", "a:1",
                    "--game-server", "b:2", "--ping-seconds", "0.25"});
  ASSERT_TRUE(flags.settings) << flags.message;
  EXPECT_EQ(flags.settings->port, 9000);
  EXPECT_EQ(flags.settings->logLevel, "debug");
  EXPECT_TRUE(flags.settings->useUdp);
  EXPECT_EQ(flags.settings->pingSeconds, 0.25);
  EXPECT_EQ(flags.settings->gameServers, (std::vector<std::string>{"a:1", "b:2"}));
}

TEST(SettingsLoader, HelpListsEverySettingWithDefault) {
  auto help = run({"--help"});
  // Asking for help yields no settings but exit code 0, so a caller must look at settings, not at
  // the code, to know whether to go on.
  EXPECT_FALSE(help.settings);
  EXPECT_EQ(help.exitCode, 0);
  for (const char* text : {"--config", "--port", "--log-level", "--use-udp", "--ping-seconds", "--game-server",
                           "port to listen on", "default 7000", "default \"info\""})
    EXPECT_NE(help.message.find(text), std::string::npos) << text << "\n" << help.message;
}

TEST(SettingsLoader, BadFlagsNameTheFlagAndValue) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // The first two fail while the flag is parsed and name the flag. The third parses, fails in
  // validate() and so names the setting.
  const Case cases[] = {
      {{"--port", "abc"}, "bad value for --port: \"abc\" is not a whole number"},
      {{"--use-udp", "maybe"}, "bad value for --use-udp: \"maybe\" is not true or false"},
      {{"--port", "70000"}, "bad setting \"port\": 70000 is not a port"},
  };
  for (const auto& c : cases) {
    auto out = run(c.args);
    EXPECT_FALSE(out.settings);
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_EQ(out.message, c.error);
  }
  auto unknown = run({"--no-such-flag"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.message.find("--no-such-flag"), std::string::npos) << unknown.message;
}

TEST_F(SettingsFileTest, FileValuesUnderFlags) {
  const std::string path = write(R"({"port": 8100, "logLevel": "warn", "gameServers": ["x:1"]})");
  // The file sets the port to 8100 and the flag to 8200; the flag wins although it overrides just
  // that one key, and the file's other values stay.
  auto out = run({"--config", path.c_str(), "--port", "8200"});
  ASSERT_TRUE(out.settings) << out.message;
  EXPECT_EQ(out.settings->port, 8200);
  EXPECT_EQ(out.settings->logLevel, "warn");
  EXPECT_EQ(out.settings->gameServers, std::vector<std::string>{"x:1"});
}

TEST_F(SettingsFileTest, FileErrorsNameTheKey) {
  // The string from write() is a temporary that lives until the end of this statement, long enough
  // for run() to use its pointer. A misspelt key is an error, so a typing mistake cannot silently
  // leave a default in force.
  auto out = run({"--config", write(R"({"prot": 1})").c_str()});
  EXPECT_EQ(out.exitCode, 2);
  EXPECT_EQ(out.message, "unknown setting \"prot\" in " + path_.string());

  out = run({"--config", write(R"({"port": "eighty"})").c_str()});
  EXPECT_EQ(out.exitCode, 2);
  EXPECT_NE(out.message.find("bad setting \"port\""), std::string::npos) << out.message;
  EXPECT_NE(out.message.find("\"eighty\""), std::string::npos) << out.message;

  out = run({"--config", write("{oops").c_str()});
  EXPECT_EQ(out.exitCode, 2);
  EXPECT_NE(out.message.find("is not JSON"), std::string::npos) << out.message;

  out = run({"--config", "/nonexistent/settings.json"});
  EXPECT_EQ(out.message, "cannot read settings file /nonexistent/settings.json");

  // On Linux a directory can be opened for reading and only the read itself fails, so this case
  // has its own message.
  const std::string folder = std::filesystem::temp_directory_path().string();
  out = run({"--config", folder.c_str()});
  EXPECT_EQ(out.exitCode, 2);
  EXPECT_EQ(out.message, "cannot read settings file " + folder + ": it is a directory");
}

struct SecretSettings {
  std::string apiKey;
  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {.name = "apiKey", .flag = "", .help = "the key", .secret = true}};
};
BOOST_DESCRIBE_STRUCT(SecretSettings, (), (apiKey))

TEST_F(SettingsFileTest, ASecretMustBeTextAndNoMessageShowsIt) {
  auto load = [](const std::string& path) {
    const char* args[] = {"server", "--config", path.c_str()};
    return tp::settings::load<SecretSettings>("server", "test", 3, args);
  };
  // A number, a list and an object are all the wrong type for a text. Comparing the whole message
  // proves that no part of the value is in it.
  for (const std::string& value : {std::string("123456789012345678"), std::string(R"(["hunter2-secret-value"])"),
                                   std::string(R"({"k":"hunter2-secret-value"})")}) {
    const auto out = load(write(R"({"apiKey": )" + value + "}"));
    EXPECT_EQ(out.exitCode, 2) << value;
    EXPECT_EQ(out.message, "bad setting \"apiKey\" (the settings file " + path_.string() +
                               "): expected a text (the value is not shown)")
        << value;
  }
  const auto good = load(write(R"({"apiKey": "hunter2-secret-value"})"));
  ASSERT_TRUE(good.settings) << good.message;
  EXPECT_EQ(good.settings->apiKey, "hunter2-secret-value");
}

TEST_F(SettingsFileTest, AFileHoldingASecretMustBeTheOwnersAlone) {
  using std::filesystem::perms;
  auto load = [](const std::string& path) {
    const char* args[] = {"server", "--config", path.c_str()};
    return tp::settings::load<SecretSettings>("server", "test", 3, args);
  };
  // Read permission for the group alone, or for others alone, is enough to refuse the file. Its
  // content is valid, so nothing but the mode can cause the failure.
  for (const perms wide : {perms::owner_read | perms::owner_write | perms::group_read,
                           perms::owner_read | perms::owner_write | perms::others_read}) {
    const auto out = load(write(R"({"apiKey": "hunter2-secret-value"})", wide));
    EXPECT_FALSE(out.settings);
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_EQ(out.message,
              "settings file " + path_.string() + " holds apiKey and must be readable by its owner only (chmod 600)");
  }
  // Without a secret in it the file may be read by anyone.
  const auto open = load(write("{}", perms::owner_read | perms::owner_write | perms::group_read | perms::others_read));
  EXPECT_TRUE(open.settings) << open.message;
}

}  // namespace
