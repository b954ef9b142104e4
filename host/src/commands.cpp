#include "commands.h"

#include <boost/asio/post.hpp>
#include <optional>

#include "forwarding.h"
#include "sign_in.h"
#include "token_cache.h"

namespace tarn {
namespace {

using nlohmann::json;

// Reads the arguments of one call; the first problem becomes the bridge's argument error.
class Arguments {
 public:
  Arguments(const std::string& command, const json& args) : command_(command), args_(args) {}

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

  const std::optional<std::string>& problem() const { return problem_; }

 private:
  const json* find(const char* name) const {
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(name);
    return it == args_.end() ? nullptr : &*it;
  }

  void fail(const char* name, const std::string& why) {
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

std::optional<BridgeCall> decode_bridge_call(std::string_view text) {
  json call = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!call.is_object()) return std::nullopt;
  auto name = call.find("name");
  if (name == call.end() || !name->is_string()) return std::nullopt;
  auto args = call.find("args");
  return BridgeCall{name->get<std::string>(), args == call.end() ? json::object() : *args};
}

std::string bridge_answer_text(const CommandAnswer& answer) {
  json envelope = answer.ok ? json{{"ok", true}, {"value", answer.value}}
                            : json{{"ok", false}, {"error", answer.error}};
  return envelope.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string command_not_found(const std::string& name) { return "command " + name + " not found"; }

CommandTable::CommandTable(Host& host, boost::asio::thread_pool& runtime, LineWriter write_line)
    : host_(host), runtime_(runtime), write_line_(std::move(write_line)) {}

bool CommandTable::handle(const std::string& name, const json& args, Reply reply) {
  Arguments read(name, args);
  Host& host = host_;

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
      return CommandAnswer::success(nullptr);
    };
  } else if (name == "tarn_api") {
    std::string path = read.text("path");
    json body = read.any("body");
    work = [&host, path, body] { return forwarded(tarn_api(host, path, body)); };
  } else if (name == "tarn_backend") {
    std::string path = read.text("path");
    std::string method = read.text("method");
    std::optional<json> body = read.optional("body");
    work = [&host, path, method, body] { return forwarded(tarn_backend(host, path, method, body)); };
  } else {
    return false;
  }
  if (read.problem()) {
    reply(CommandAnswer::failure(*read.problem()));
  } else {
    run_async(std::move(reply), std::move(work));
  }
  return true;
}

void CommandTable::run_async(Reply reply, std::function<CommandAnswer()> work) {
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
