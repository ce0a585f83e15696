// Runs the real tp-hand executable on a few lines, good and bad.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Holds what one run printed, cut into lines without their newlines, and how it ended. The exit
// code stays -1 when the shell could not be started, which no expected code in these tests
// matches.
struct ToolRun {
  std::vector<std::string> lines;
  int exitCode = -1;
};

// Feeds the input through a temporary file rather than a second pipe, so writing and reading
// cannot block each other. The file name depends only on the process id, so calls within one
// process share it and must run one after another.
ToolRun runTool(const std::string& input, const std::string& flags = "") {
  const std::filesystem::path in =
      std::filesystem::temp_directory_path() / ("tp-hand-test-" + std::to_string(::getpid()) + ".jsonl");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the shell opens it.
  std::ofstream(in) << input;
  // The flags stay unquoted so that the shell splits "--decks 3" into two arguments. Error output
  // is merged into the same pipe, so a message on either stream ends up in the lines.
  const std::string command = std::string("'") + TP_HAND_PATH + "' " + flags + " < '" + in.string() + "' 2>&1";
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // Waits for the command to end and yields a wait status, not an exit code, so it has to be
  // unpacked; an end by signal is kept as -1.
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove(in);
  std::size_t start = 0;
  // A final newline adds no empty line: "a\nb\n" gives two entries, because start then equals the
  // size. A blank line in the middle is kept, and so is a last line without a newline.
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
              "\n"
              R"j({"hand":["7C","8C","9C","KS","2H","3H","4H","5D","5S","5C","QD","QH","JJ"],"optimize":true})j"
              "\n"
              R"j({"hand":["AH","2H","3H","4H","5H","6H","7H","8H","9H","TH","JH","QH","KH"],"folded":true,)j"
              R"j("foldedPoints":40,"papluCards":["AH"]})j"
              "\n"
              "{oops\n");
  ASSERT_EQ(run.lines.size(), 5u) << testing::PrintToString(run.lines);
  // The last three digits of a code are the group's points and a negative code marks a valid
  // group: AH 2H 3H 4H is 10+2+3+4 = 19, so -1019. Only the invalid groups count here, 17 + 10 =
  // 27.
  EXPECT_EQ(
      run.lines[0],
      R"j({"line":1,"groups":[{"cards":["AH","2H","3H","4H"],"code":-1019,"label":"Valid"},)j"
      R"j({"cards":["5D","6D","JJ"],"code":-2011,"label":"Valid"},{"cards":["7C","7D","7S"],"code":-3021,"label":"Valid"},)j"
      R"j({"cards":["9H","5C","3S"],"code":1017,"label":"Invalid (17)"},{"cards":["KD"],"code":1010,"label":"Invalid (10)"}],)j"
      R"j("total":27,"best":null})j");
  // The position in the message counts from 0, so hand.1 is the second card, while line numbers
  // count from 1.
  EXPECT_EQ(run.lines[1], R"j({"line":2,"error":"hand.1: \"7Q\" is not a card code"})j");
  // Sorted by suit without groups; the optimizer finds two runs, two sets with the joker, KS alone.
  EXPECT_NE(run.lines[2].find(R"j("best":{"groups":[["2H","3H","4H"],["QH","QD","JJ"],["5D","5C","5S"],)j"
                              R"j(["7C","8C","9C"],["KS"]],"points":10,)j"),
            std::string::npos)
      << run.lines[2];
  // The paplu card AH counts nothing, so the run is worth 44 for 2 to 9 plus 40 for T to K, giving
  // -1084. The total is still 40, since a folded seat pays its fold points whatever it holds.
  EXPECT_EQ(run.lines[3],
            R"j({"line":4,"groups":[{"cards":["2H","3H","4H","5H","6H","7H","8H","9H","TH","JH","QH","KH","AH"],)j"
            R"j("code":-1084,"label":"Valid"}],"total":40,"best":null})j");
  EXPECT_EQ(run.lines[4], R"j({"line":5,"error":"not JSON: syntax error"})j");
  EXPECT_EQ(run.exitCode, 1) << "a refused line makes the exit code 1";
}

// Builds one input line from pairs of code and copies: {{"7C", 2}, {"8C", 1}} becomes
// {"hand":["7C","7C","8C"]}. No newline is added; callers append it.
std::string cards(std::initializer_list<std::pair<const char*, int>> runs) {
  std::string list;
  for (const auto& [code, copies] : runs)
    for (int i = 0; i < copies; ++i) list += std::string(list.empty() ? "" : ",") + "\"" + code + "\"";
  return R"({"hand":[)" + list + "]}";
}

TEST(HandTool, HandsNoTableCouldDealAreRefusedAndEveryInputLineGetsOneAnswerLine) {
  struct Case {
    std::string line;
    std::string error;
  };
  // Twelve copies of 7C get the message about the hand's size, so size is checked before copies.
  // The hands with too many copies therefore hold 13 or 14 cards, such as 3 + 5 * 2 = 13.
  const std::vector<Case> cases = {
      {R"({"hand":[]})", "a hand holds 13 cards (14 with the card just drawn), this one 0"},
      {cards({{"7C", 12}}), "a hand holds 13 cards (14 with the card just drawn), this one 12"},
      {cards({{"2H", 1},
              {"3H", 1},
              {"4H", 1},
              {"5H", 1},
              {"6H", 1},
              {"7H", 1},
              {"8H", 1},
              {"9H", 1},
              {"TH", 1},
              {"JH", 1},
              {"QH", 1},
              {"KH", 1},
              {"AH", 1},
              {"2D", 1},
              {"3D", 1}}),
       "a hand holds 13 cards (14 with the card just drawn), this one 15"},
      {cards({{"7C", 14}}), "14 copies of 7C: 2 decks hold 2 of each card"},
      {cards({{"JJ", 13}}), "13 copies of JJ: 2 decks hold 2 of each card"},
      {cards({{"7C", 3}, {"8C", 2}, {"9C", 2}, {"TC", 2}, {"JC", 2}, {"QC", 2}}),
       "3 copies of 7C: 2 decks hold 2 of each card"},
      {"", "empty line: one JSON object a line"},
      {"  \t", "empty line: one JSON object a line"},
  };
  std::string input;
  for (const Case& c : cases) input += c.line + "\n";
  const ToolRun run = runTool(input);
  // Stops the test on a wrong count, because the loop below indexes the answers by case number.
  ASSERT_EQ(run.lines.size(), cases.size()) << testing::PrintToString(run.lines);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(run.lines[i], R"({"line":)" + std::to_string(i + 1) + R"(,"error":")" + cases[i].error + "\"}")
        << cases[i].line;
  EXPECT_EQ(run.exitCode, 1);

  // Three decks hold three of each card.
  const ToolRun three =
      runTool(cards({{"7C", 3}, {"8C", 2}, {"9C", 2}, {"TC", 2}, {"JC", 2}, {"QC", 2}}) + "\n", "--decks 3");
  // The same hand was refused above with the default two decks.
  ASSERT_EQ(three.lines.size(), 1u);
  EXPECT_EQ(three.lines[0].find("error"), std::string::npos) << three.lines[0];
  // A bad flag value ends with 2, which keeps it apart from the 1 for a refused input line.
  EXPECT_EQ(runTool("", "--decks 0").exitCode, 2);
}

TEST(HandTool, FourteenCardsNameTheDiscardAndHelpExplainsTheFormat) {
  const ToolRun run = runTool(R"j({"hand":["AH","2H","3H","4H","5D","6D","JJ","7C","7D","7S","9H","9D","9C","KD"]})j"
                              "\n",
                              "--optimize true");
  ASSERT_EQ(run.lines.size(), 1u);
  // The other 13 cards form a pure run, a run with the joker and two sets, so only KD is left over
  // and nothing counts.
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
