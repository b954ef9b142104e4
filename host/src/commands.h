// The command table of the bridge: named commands with JSON arguments and asynchronous answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "host.h"
#include "note_images.h"

namespace tarn {

struct CommandAnswer {
  bool ok = true;
  nlohmann::json value;  // the result when ok
  std::string error;     // the plain error text otherwise

  static CommandAnswer success(nlohmann::json value) { return {true, std::move(value), {}}; }
  static CommandAnswer failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

// Delivers the one answer of a call; the caller decides on which thread it lands.
using Reply = std::function<void(CommandAnswer)>;

// Writes one diagnostic line (without its line break) to standard error.
using LineWriter = std::function<void(const std::string& line)>;

class CommandTable {
 public:
  CommandTable(Host& host, boost::asio::thread_pool& runtime, LineWriter write_line);

  // Handles a call to `name`: tarn_log is answered before this returns; tarn_pick_file when the
  // platform's chooser closes; the others are checked, then run as tasks on the runtime and
  // answered from there. Returns false, without answering, for a name the table does not know
  // (letter case counts).
  bool handle(const std::string& name, const nlohmann::json& args, Reply reply);

  // Fetches an image of a note on the runtime (see note_images.h); `reply` runs there.
  using ImageReply = std::function<void(Result<NoteImage>)>;
  void fetch_image(const std::string& url, ImageReply reply);

 private:
  void pick_file(ChooserKind kind, const std::string& title, Reply reply);
  void run_async(Reply reply, std::function<CommandAnswer()> work);

  Host& host_;
  boost::asio::thread_pool& runtime_;
  LineWriter write_line_;
};

// One call as the page's invoke sends it: the JSON text {"name": …, "args": …}.
struct BridgeCall {
  std::string name;
  nlohmann::json args;  // {} when the page gave none
};

// The call a bridge message carries; nullopt when the text is not a JSON object with a text `name`.
std::optional<BridgeCall> decode_bridge_call(std::string_view text);

// The text the page's invoke reads back: {"ok":true,"value":…} or {"ok":false,"error":…}, with any
// invalid UTF-8 replaced.
std::string bridge_answer_text(const CommandAnswer& answer);

// The bridge's own answer for a name the table does not handle.
std::string command_not_found(const std::string& name);

}  // namespace tarn
