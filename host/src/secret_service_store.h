// The credential store on the freedesktop Secret Service (libsecret): one item with the attributes
// service "tarn-desktop" and account "outline-oauth".
#pragma once

#include <chrono>

#include "credential_store.h"

namespace tarn {

class SecretServiceStore final : public CredentialStore {
 public:
  // Every call gives up after `time_limit`: a missing, locked or hung keyring counts as a failure
  // instead of blocking the caller.
  explicit SecretServiceStore(std::chrono::milliseconds time_limit = std::chrono::seconds(5));

  Result<std::string> read() override;
  Result<Unit> write(const std::string& secret) override;
  Result<Unit> erase() override;

  static constexpr const char* service = "tarn-desktop";
  static constexpr const char* account = "outline-oauth";

 private:
  std::chrono::milliseconds time_limit_;
};

}  // namespace tarn
