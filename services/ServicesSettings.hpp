#pragma once

#include <string>

namespace Velmora {

// The player service panels' per-build settings.
struct ServicesSettings {
  // The product's web site (support, privacy policy, terms, about), ending with "/".
  std::string siteAddress = "http://127.0.0.1:8080/";
};

}  // namespace Velmora
