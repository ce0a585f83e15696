// Runs the real tp-hand executable on a few lines, good and bad.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct ToolRun {
  std::vector<std::string> lines;
  int exitCode = -1;
};

ToolRun runTool(const std::string& input, const std::string& flags = "") {
  const std::filesystem::path in =
      std::filesystem::temp_directory_path() / ("tp-hand-test-" + std::to_string(::getpid()) + ".jsonl");
  std::ofstream(in) << input;
  const std::string command = std::string("'") + TP_HAND_PATH + "' " + flags + " < '" + in.string() + "' 2>&1";
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove(in);
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    run.lines.push_back(out.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return run;
}

TEST(HandTool, AnswersEachLineAndGoesOnAfterABadOne) {
  const ToolRun run =
      runTool(R"j({"groups":[["AH","2H","3H","4H"],["5D","6D","JJ"],["7C","7D","7S"],["9H","5C","3S"],["KD"]]})j"
              "\n"
              R"j({"hand":["AH","7Q"]})j"
              "\n\n"
              R"j({"hand":["7C","8C","9C","KS"],"jokerCards":["JJ","9C"],"optimize":true})j"
              "\n"
              R"j({"hand":["AH"],"folded":true,"foldedPoints":40,"papluCards":["AH"]})j"
              "\n"
              "{oops\n");
  ASSERT_EQ(run.lines.size(), 5u) << testing::PrintToString(run.lines);
  EXPECT_EQ(
      run.lines[0],
      R"j({"line":1,"groups":[{"cards":["AH","2H","3H","4H"],"code":-1019,"label":"Valid"},)j"
      R"j({"cards":["5D","6D","JJ"],"code":-2011,"label":"Valid"},{"cards":["7C","7D","7S"],"code":-3021,"label":"Valid"},)j"
      R"j({"cards":["9H","5C","3S"],"code":1017,"label":"Invalid (17)"},{"cards":["KD"],"code":1010,"label":"Invalid (10)"}],)j"
      R"j("total":27,"best":null})j");
  EXPECT_EQ(run.lines[1], R"j({"line":2,"error":"hand.1: \"7Q\" is not a card code"})j");
  EXPECT_EQ(
      run.lines[2],
      R"j({"line":4,"groups":[{"cards":["KS"],"code":1010,"label":"Invalid (10)"},)j"
      R"j({"cards":["7C","8C","9C"],"code":-1015,"label":"Valid"}],"total":10,)j"
      R"j("best":{"groups":[["7C","8C","9C"],["KS"]],"points":10,"discard":null,"groupsAfterDiscard":null,"pointsAfterDiscard":null}})j");
  EXPECT_EQ(run.lines[3],
            R"j({"line":5,"groups":[{"cards":["AH"],"code":1000,"label":"Invalid (0)"}],"total":40,"best":null})j");
  EXPECT_EQ(run.lines[4], R"j({"line":6,"error":"not JSON: syntax error"})j");
  EXPECT_EQ(run.exitCode, 1) << "a refused line makes the exit code 1";
}

TEST(HandTool, FourteenCardsNameTheDiscardAndHelpExplainsTheFormat) {
  const ToolRun run = runTool(R"j({"hand":["AH","2H","3H","4H","5D","6D","JJ","7C","7D","7S","9H","9D","9C","KD"]})j"
                              "\n",
                              "--optimize true");
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_NE(run.lines[0].find(R"j("points":0,"discard":"KD")j"), std::string::npos) << run.lines[0];
  EXPECT_NE(run.lines[0].find(R"j("pointsAfterDiscard":0)j"), std::string::npos) << run.lines[0];
  EXPECT_EQ(run.exitCode, 0);

  const ToolRun help = runTool("", "--help");
  EXPECT_EQ(help.exitCode, 0);
  ASSERT_FALSE(help.lines.empty());
  std::string text;
  for (const std::string& l : help.lines) text += l + "\n";
  for (const char* part : {"one JSON object a line", "--optimize", "\"error\"", "papluCards"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  EXPECT_EQ(runTool("", "--optimize maybe").exitCode, 2);
}

}  // namespace
