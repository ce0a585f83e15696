#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tp::engine {

// A multipart/form-data body: text fields in order, then at most one file part.
struct MultipartForm {
  // The file part: its bytes come from `path` on disk, or from `data` when `path` is empty.
  struct File {
    std::string fieldName;
    std::string fileName;     // sent as the part's file name
    std::string contentType;  // e.g. "image/png"
    std::string path;
    std::string data;
  };

  std::vector<std::pair<std::string, std::string>> fields;
  std::optional<File> file;
};

}  // namespace tp::engine
