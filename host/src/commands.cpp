#include "commands.h"

#include <boost/asio/post.hpp>
#include <optional>

#include <filesystem>

#include "forwarding.h"
#include "navigation_policy.h"
#include "note_images.h"
#include "sign_in.h"
#include "token_cache.h"
#include "uploads.h"

namespace tarn {
namespace {

using nlohmann::json;

// Reads the arguments of one call; the first problem becomes the bridge's argument error.
class Arguments {
 public:
  Arguments(const std::string& command, const json& args) : command_(command), args_(args) {}

  // A missing key or a non-string fails and gives the empty string, so the caller can go on
  // reading and check problem() once at the end.
  std::string text(const char* name) {
    const json* value = find(name);
    if (value == nullptr) {
      fail(name, "missing required key " + std::string(name));
      return {};
    }
    if (!value->is_string()) {
      fail(name, "expected a string");
      return {};
    }
    return value->get<std::string>();
  }

  // A required member that may hold any JSON value, null included.
  json any(const char* name) {
    const json* value = find(name);
    if (value == nullptr) {
      fail(name, "missing required key " + std::string(name));
      return nullptr;
    }
    return *value;
  }

  // An optional member; absent and null are alike.
  std::optional<json> optional(const char* name) {
    const json* value = find(name);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return *value;
  }

  // An optional member holding text; absent and null give the empty text.
  std::string optional_text(const char* name) {
    auto value = optional(name);
    if (!value) return {};
    if (!value->is_string()) {
      fail(name, "expected a string");
      return {};
    }
    return value->get<std::string>();
  }

  // An optional list of [name, value] text pairs (absent: none); a JSON object is read in the
  // order the JSON reader keeps, so callers that care about order send pairs.
  std::vector<std::pair<std::string, std::string>> pairs(const char* name) {
    std::vector<std::pair<std::string, std::string>> result;
    auto value = optional(name);
    if (!value) return result;
    // Non-string values are kept as their JSON text: 5 becomes "5", true becomes "true" and null
    // becomes "null".
    auto text_of = [](const json& item) {
      return item.is_string() ? item.get<std::string>() : item.dump();
    };
    if (value->is_object()) {
      for (const auto& [key, item] : value->items()) result.emplace_back(key, text_of(item));
      return result;
    }
    if (!value->is_array()) {
      fail(name, "expected a list of pairs");
      return result;
    }
    for (const json& item : *value) {
      // Each item must be a two-element array whose first element is a string. [["a",1]] gives
      // ("a","1"), while [["a"]] fails and discards the pairs read so far.
      if (!item.is_array() || item.size() != 2 || !item[0].is_string()) {
        fail(name, "expected a list of pairs");
        return {};
      }
      result.emplace_back(item[0].get<std::string>(), text_of(item[1]));
    }
    return result;
  }

  const std::optional<std::string>& problem() const { return problem_; }

 private:
  const json* find(const char* name) const {
    // Arguments that are not a JSON object make every key look absent, so required keys fail with
    // "missing required key".
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(name);
    return it == args_.end() ? nullptr : &*it;
  }

  void fail(const char* name, const std::string& why) {
    // Only the first problem is kept. A tarn_upload call missing both "file" and "url" reports
    // "file".
    if (!problem_) {
      problem_ = "invalid args `" + std::string(name) + "` for command `" + command_ + "`: " + why;
    }
  }

  const std::string& command_;
  const json& args_;
  std::optional<std::string> problem_;
};

CommandAnswer forwarded(const Result<Forwarded>& result) {
  if (!result) return CommandAnswer::failure(result.error());
  return CommandAnswer::success(result->to_json());
}

json signed_in(bool value) { return {{"signedIn", value}}; }

}  // namespace

// Turns a bridge call's JSON envelope into a BridgeCall. CommandTable::handle reads its arguments
// through Arguments, then either answers at once or wraps the work in a closure that run_async
// posts to the thread pool, which calls the reply with the result. Names it does not know return
// false. Arguments keeps only the first problem, and handle checks it after all reads, so reading
// goes on past a failure with empty values. bridge_answer_text wraps each answer as {"ok",
// "value"} or {"ok", "error"}.
std::optional<BridgeCall> decode_bridge_call(std::string_view text) {
  // Without exceptions, invalid text parses to a discarded value, which is not an object and so
  // yields nullopt.
  json call = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!call.is_object()) return std::nullopt;
  auto name = call.find("name");
  if (name == call.end() || !name->is_string()) return std::nullopt;
  auto args = call.find("args");
  // A missing "args" becomes an empty object. A non-object "args" is kept, and Arguments then
  // treats every key as missing.
  return BridgeCall{name->get<std::string>(), args == call.end() ? json::object() : *args};
}

std::string bridge_answer_text(const CommandAnswer& answer) {
  json envelope = answer.ok ? json{{"ok", true}, {"value", answer.value}}
                            : json{{"ok", false}, {"error", answer.error}};
  // Invalid UTF-8 inside strings is replaced with U+FFFD rather than making the dump throw.
  return envelope.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string command_not_found(const std::string& name) { return "command " + name + " not found"; }

CommandTable::CommandTable(Host& host, boost::asio::thread_pool& runtime, LineWriter write_line)
    : host_(host), runtime_(runtime), write_line_(std::move(write_line)) {}

bool CommandTable::handle(const std::string& name, const json& args, Reply reply) {
  Arguments read(name, args);
  // The closures capture this Host by reference rather than capturing the table, so the Host must
  // outlive the work posted to the pool.
  Host& host = host_;

  // Logging is answered on the calling thread and never goes through the pool.
  if (name == "tarn_log") {
    std::string kind = read.text("kind");
    std::string message = read.text("message");
    if (read.problem()) {
      reply(CommandAnswer::failure(*read.problem()));
      return true;
    }
    write_line_("[webview:" + kind + "] " + message);
    reply(CommandAnswer::success(nullptr));
    return true;
  }

  std::function<CommandAnswer()> work;
  if (name == "tarn_auth_status") {
    work = [&host] { return CommandAnswer::success(signed_in(current_tokens(host.state).has_value())); };
  } else if (name == "tarn_auth_login") {
    work = [&host] {
      auto done = sign_in(host);
      return done ? CommandAnswer::success(signed_in(true)) : CommandAnswer::failure(done.error());
    };
  } else if (name == "tarn_auth_logout") {
    work = [&host] {
      sign_out(host);
      // The images of the user's notes go with the session.
      if (!host.image_cache_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(host.image_cache_dir, ignored);
      }
      return CommandAnswer::success(nullptr);
    };
  } else if (name == "tarn_api") {
    // Arguments are read here and copied into the closure, because `read` and `args` are gone by
    // the time the pool runs it.
    std::string path = read.text("path");
    json body = read.any("body");
    work = [&host, path, body] { return forwarded(tarn_api(host, path, body)); };
  } else if (name == "tarn_pick_file") {
    std::string kind = read.text("kind");
    std::string title = read.optional_text("title");
    // The kind is checked only after both reads succeed, so a missing-key message takes
    // precedence. When reading fails, `work` stays empty and the failure is answered below.
    if (!read.problem() && kind != "image" && kind != "file") {
      reply(CommandAnswer::failure("invalid args `kind` for command `tarn_pick_file`: expected image or file"));
      return true;
    }
    if (!read.problem()) {
      pick_file(kind == "image" ? ChooserKind::image : ChooserKind::any, title, std::move(reply));
      return true;
    }
  } else if (name == "tarn_upload") {
    UploadRequest upload;
    upload.file = read.text("file");
    upload.url = read.text("url");
    // Only the exact text "put" selects PUT; absent, null or any other mode does not.
    upload.put = read.optional_text("mode") == "put";
    upload.form = read.pairs("form");
    upload.headers = read.pairs("headers");
    upload.file_name = read.text("fileName");
    upload.content_type = read.optional_text("contentType");
    work = [&host, upload] { return forwarded(tarn_upload(host, upload)); };
  } else if (name == "tarn_open_external") {
    std::string url = read.text("url");
    work = [&host, url] {
      // Only what a link in the page could open: web and mail addresses.
      if (decide_navigation(url) != Navigation::open_externally) return CommandAnswer::success(false);
      return CommandAnswer::success(host.opener.open(url).ok());
    };
  } else if (name == "tarn_backend") {
    std::string path = read.text("path");
    std::string method = read.text("method");
    std::optional<json> body = read.optional("body");
    work = [&host, path, method, body] { return forwarded(tarn_backend(host, path, method, body)); };
  } else {
    return false;
  }
  // Reached by every branch that set `work`, and by tarn_pick_file when its arguments were bad.
  if (read.problem()) {
    reply(CommandAnswer::failure(*read.problem()));
  } else {
    run_async(std::move(reply), std::move(work));
  }
  return true;
}

void CommandTable::pick_file(ChooserKind kind, const std::string& title, Reply reply) {
  if (host_.chooser == nullptr) {
    reply(CommandAnswer::failure("Nessuna finestra per scegliere un file."));
    return;
  }
  Host& host = host_;
  // The chooser answers with a path or nullopt. Nullopt replies success with null, and a path that
  // cannot be remembered replies with a failure.
  host_.chooser->choose(kind, title, [&host, reply = std::move(reply)](std::optional<std::string> path) {
    if (!path) return reply(CommandAnswer::success(nullptr));
    auto picked = host.state.picked.remember(*path);
    if (!picked) return reply(CommandAnswer::failure("Impossibile leggere il file scelto."));
    reply(CommandAnswer::success(picked->to_json()));
  });
}

void CommandTable::fetch_image(const std::string& url, ImageReply reply) {
  Host& host = host_;
  // Like run_async, the image is fetched on the pool, and an exception is turned into an error
  // result so the reply still runs.
  boost::asio::post(runtime_, [&host, url, reply = std::move(reply)] {
    try {
      reply(fetch_note_image(host, url));
    } catch (const std::exception& failure) {
      reply(error(failure.what()));
    }
  });
}

void CommandTable::run_async(Reply reply, std::function<CommandAnswer()> work) {
  // The reply runs on the pool thread, once, with either the work's answer or the exception's
  // message.
  boost::asio::post(runtime_, [reply = std::move(reply), work = std::move(work)] {
    CommandAnswer answer;
    try {
      answer = work();
    } catch (const std::exception& failure) {
      // A fault inside a command still answers the page instead of leaving its promise pending.
      answer = CommandAnswer::failure(failure.what());
    }
    reply(std::move(answer));
  });
}

}  // namespace tarn
