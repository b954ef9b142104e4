// The operating system's credential store, holding one secret for the host. A port to another
// platform supplies its own implementation of this interface.
#pragma once

#include <string>

#include "result.h"

namespace tarn {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The secret of the host's item; an error when there is none, the store refuses or fails.
  virtual Result<std::string> read() = 0;
  // Creates the item or replaces its secret.
  virtual Result<Unit> write(const std::string& secret) = 0;
  // Deletes the item; an error when there is none or the store fails.
  virtual Result<Unit> erase() = 0;
};

}  // namespace tarn
