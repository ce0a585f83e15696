#pragma once
// The latest app version and the master-server address (GET Utilities/GetLatestVersion).

#include "api/records/BackendJsonStyle.hpp"
#include "api/records/BaseOutput.hpp"
#include "common/json/JsonRecord.hpp"

#include <cstdint>
#include <string>

namespace Velmora::APIClasses {

// Answer of GetLatestVersion.
struct GetLatestVersion_Output : BaseOutput {
  std::string url;       // download address of the installable package
  std::string version;   // compared for exact equality
  std::string serverIp;  // master-server address
  int serverPort = 0;
  float waitTime = 0.0f;  // seconds a room search waits for players
  std::string sha256;     // lower-case hex SHA-256 of the package at `url`
  std::int64_t size = 0;  // the package's length in bytes
};
BOOST_DESCRIBE_STRUCT(GetLatestVersion_Output, (BaseOutput),
                      (url, version, serverIp, serverPort, waitTime, sha256, size))

}  // namespace Velmora::APIClasses
