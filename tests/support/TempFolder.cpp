/*
 * Makes the folder with mkdtemp, and ignores filesystem errors on removal so that they do not
 * throw out of the destructor.
 */
#include "tests/support/TempFolder.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tp::test {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tp-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern is the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder from " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tp::test
