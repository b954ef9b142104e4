// The secret of the host's credential-store item, as read at the first sign-in check: whatever a
// damaged keyring or another program left there. A readable secret must survive being written and
// read again, and the token cache must read the store exactly as parse_stored_form does.
#include <cstdint>
#include <string>

#include "app_state.h"
#include "fuzz_check.h"
#include "token_cache.h"
#include "tokens.h"

namespace {

class FixedStore final : public tarn::CredentialStore {
 public:
  explicit FixedStore(std::string secret) : secret_(std::move(secret)) {}
  tarn::Result<std::string> read() override { return secret_; }
  tarn::Result<tarn::Unit> write(const std::string& secret) override {
    secret_ = secret;
    return tarn::Unit{};
  }
  tarn::Result<tarn::Unit> erase() override { return tarn::error("no item"); }

 private:
  std::string secret_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string secret(reinterpret_cast<const char*>(data), size);
  const std::optional<tarn::Tokens> read = tarn::parse_stored_form(secret);

  FixedStore store(secret);
  tarn::AppState state(tarn::Config{}, store);
  FUZZ_CHECK(tarn::current_tokens(state) == read);

  if (read) {
    const std::string written = tarn::stored_form(*read);
    FUZZ_CHECK(tarn::parse_stored_form(written) == read);
    FUZZ_CHECK(tarn::stored_form(*tarn::parse_stored_form(written)) == written);
  }
  return 0;
}
