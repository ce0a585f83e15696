#pragma once

#include <string>

namespace tp::test {

// One part of a multipart/form-data body as the fixture server received it.
struct RecordedPart {
  std::string name;         // the form field name
  std::string filename;     // empty for a text field
  std::string contentType;  // empty when the part names none
  std::string body;         // the field's text or the file's bytes
};

}  // namespace tp::test
