// A message on the command bridge, as any script in the page may post it: decoded, dispatched to
// the command table of a signed-out host and of a host whose session has run out, and answered.
// Every configuration here ends a command before any network traffic or browser start.
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "commands.h"
#include "fuzz_check.h"
#include "token_cache.h"

namespace {

using nlohmann::json;

class MemoryStore final : public tarn::CredentialStore {
 public:
  tarn::Result<std::string> read() override { return tarn::error("no item"); }
  tarn::Result<tarn::Unit> write(const std::string&) override { return tarn::Unit{}; }
  tarn::Result<tarn::Unit> erase() override { return tarn::Unit{}; }
};

class NoBrowser final : public tarn::UrlOpener {
 public:
  tarn::Result<tarn::Unit> open(const std::string&) override {
    FUZZ_CHECK(!"no command may open a browser here");
    return tarn::Unit{};
  }
};

// A host with no client id and no backend address, signed out or holding a set that expired
// without a refresh token.
struct FuzzHost {
  explicit FuzzHost(bool signed_in) : state(tarn::Config{"http://127.0.0.1:9", "", "doc", ""}, store) {
    tarn::set_tokens(state, signed_in ? std::optional(tarn::Tokens{"ol_at_fuzz", std::nullopt, 1})
                                      : std::nullopt);
  }
  MemoryStore store;
  NoBrowser browser;
  tarn::AppState state;
  tarn::Host host{state, browser, {}};
};

void dispatch(tarn::CommandTable& table, const tarn::BridgeCall& call, std::vector<std::string>& lines) {
  auto answered = std::make_shared<std::promise<tarn::CommandAnswer>>();
  auto answer = answered->get_future();
  const size_t lines_before = lines.size();
  bool handled = table.handle(call.name, call.args,
                              [answered](tarn::CommandAnswer a) { answered->set_value(std::move(a)); });
  if (!handled) return;
  FUZZ_CHECK(answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready);
  const tarn::CommandAnswer result = answer.get();
  if (!result.ok) FUZZ_CHECK(!result.error.empty());
  // What the page reads back is always one JSON object.
  FUZZ_CHECK(json::parse(tarn::bridge_answer_text(result), nullptr, false).is_object());
  if (call.name == "tarn_log") {
    FUZZ_CHECK(lines.size() == lines_before + (result.ok ? 1 : 0));
    if (result.ok) FUZZ_CHECK(lines.back().starts_with("[webview:"));
  } else {
    FUZZ_CHECK(lines.size() == lines_before);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static boost::asio::thread_pool runtime(2);
  static std::vector<std::string> lines;
  static FuzzHost signed_out(false), expired(true);
  static tarn::CommandTable out_table(signed_out.host, runtime, [](const std::string& l) { lines.push_back(l); });
  static tarn::CommandTable expired_table(expired.host, runtime, [](const std::string& l) { lines.push_back(l); });

  const std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<tarn::BridgeCall> call = tarn::decode_bridge_call(text);
  if (!call) return 0;
  dispatch(out_table, *call, lines);
  // Signing out of a held session revokes it at the server: the one call left out there.
  if (call->name != "tarn_auth_logout") dispatch(expired_table, *call, lines);
  lines.clear();
  // Nothing a call does changes who is signed in here.
  FUZZ_CHECK(!tarn::current_tokens(signed_out.state).has_value());
  FUZZ_CHECK(tarn::current_tokens(expired.state).has_value());
  return 0;
}
