#pragma once
// One row of a record-decoding table: a fixture and the checks on what it decodes to, with
// decode() (the record, or a failed test naming the decoder's error) and runAll() (every
// row under its own trace). Header only; tests include it, no library links it.

#include "common/json/JsonRecord.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tp::test {

struct DecodeCase {
  const char* name;
  std::string json;
  std::function<void(const std::string&)> check;
};

template <class T>
T decode(const std::string& json) {
  std::string error;
  auto record = tp::json::fromJson<T>(json, &error);
  if (!record) {
    ADD_FAILURE() << "did not decode: " << error << "\n" << json;
    return T{};
  }
  return *record;
}

inline void runAll(const std::vector<DecodeCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(c.json);
  }
}

}  // namespace tp::test
