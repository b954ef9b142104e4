// Opening an address in the user's browser. A port to another platform supplies its own opener.
#pragma once

#include <string>

#include "credential_store.h"
#include "result.h"

namespace tarn {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Asks the system to open `url`; the error is the system's description of the failure.
  virtual Result<Unit> open(const std::string& url) = 0;
};

}  // namespace tarn
