#pragma once
// The hand tool's work on one input line: read a hand as JSON, check it, and write the
// groups' codes and labels, the total and, when asked, the optimizer's grouping.
// Thread safety: one instance per thread (it keeps the optimizer's scratch memory).

#include "rummy/rules/HandOptimizer.hpp"

#include <string>
#include <string_view>

namespace Velmora::Rummy {

class HandTool {
 public:
  explicit HandTool(bool optimizeByDefault) : optimizeByDefault_(optimizeByDefault) {}

  // The JSON answer to one input line; `ok` is cleared when the line was refused.
  [[nodiscard]] std::string answer(std::string_view line, int lineNumber, bool& ok);

 private:
  bool optimizeByDefault_;
  HandOptimizer optimizer_;
};

}  // namespace Velmora::Rummy
