#include "secret_service_store.h"

#include <libsecret/secret.h>

#include <functional>
#include <memory>

namespace tarn {
namespace {

const SecretSchema* schema() {
  // DONT_MATCH_NAME: an item with these attributes made by another tool (secret-tool) matches too.
  static const SecretSchema value = {
      "com.quillmoor.tarn.desktop.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &value;
}

// The completion of one asynchronous libsecret call. Shared with the callback, which may outlive
// the caller when the call is abandoned.
struct Pending {
  GAsyncResult* result = nullptr;
  ~Pending() {
    if (result) g_object_unref(result);
  }
};

void on_done(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<std::shared_ptr<Pending>*>(data);
  (*pending)->result = G_ASYNC_RESULT(g_object_ref(result));
  delete pending;
}

gboolean on_time_limit(gpointer data) {
  g_cancellable_cancel(G_CANCELLABLE(data));
  return G_SOURCE_REMOVE;
}

gboolean on_give_up(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

// Runs one asynchronous call on a private main context of the calling thread, cancelling it at the
// time limit. Returns the result (owned by the caller's Pending), or nullptr when the call did not
// even finish its cancellation within a grace period; it is then abandoned.
std::shared_ptr<Pending> run_bounded(const Start& start, std::chrono::milliseconds limit) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  auto pending = std::make_shared<Pending>();

  start(cancellable, on_done, new std::shared_ptr<Pending>(pending));

  GSource* limit_source = g_timeout_source_new(static_cast<guint>(limit.count()));
  g_source_set_callback(limit_source, on_time_limit, cancellable, nullptr);
  g_source_attach(limit_source, context);
  // A call that ignores its cancellation is abandoned one second later.
  bool given_up = false;
  GSource* give_up_source = g_timeout_source_new(static_cast<guint>(limit.count() + 1000));
  g_source_set_callback(give_up_source, on_give_up, &given_up, nullptr);
  g_source_attach(give_up_source, context);
  while (!pending->result && !given_up) g_main_context_iteration(context, TRUE);
  for (GSource* source : {limit_source, give_up_source}) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  g_main_context_pop_thread_default(context);
  bool finished = pending->result != nullptr;
  if (finished) {
    g_object_unref(cancellable);
    g_main_context_unref(context);
    return pending;
  }
  // Abandoned: the callback still holds its reference; the context and cancellable are leaked on
  // purpose, since the call may yet touch them.
  return nullptr;
}

std::string describe(GError* failure, const char* fallback) {
  std::string text = failure ? failure->message : fallback;
  if (failure) g_error_free(failure);
  return text;
}

constexpr const char* timed_out = "Il portachiavi non ha risposto in tempo.";

}  // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds time_limit)
    : time_limit_(time_limit) {}

Result<std::string> SecretServiceStore::read() {
  auto pending = run_bounded(
      [](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_password_lookup(schema(), cancellable, done, data, "service", service, "account",
                               account, nullptr);
      },
      time_limit_);
  if (!pending) return error(timed_out);
  GError* failure = nullptr;
  gchar* secret = secret_password_lookup_finish(pending->result, &failure);
  if (secret == nullptr) return error(describe(failure, "nessun elemento nel portachiavi"));
  std::string text(secret);
  secret_password_free(secret);
  return text;
}

Result<Unit> SecretServiceStore::write(const std::string& secret) {
  auto pending = run_bounded(
      [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, "Tarn (Outline)",
                              secret.c_str(), cancellable, done, data, "service", service,
                              "account", account, nullptr);
      },
      time_limit_);
  if (!pending) return error(timed_out);
  GError* failure = nullptr;
  if (!secret_password_store_finish(pending->result, &failure)) {
    return error(describe(failure, "scrittura nel portachiavi non riuscita"));
  }
  return Unit{};
}

Result<Unit> SecretServiceStore::erase() {
  auto pending = run_bounded(
      [](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_password_clear(schema(), cancellable, done, data, "service", service, "account",
                              account, nullptr);
      },
      time_limit_);
  if (!pending) return error(timed_out);
  GError* failure = nullptr;
  if (!secret_password_clear_finish(pending->result, &failure)) {
    return error(describe(failure, "nessun elemento nel portachiavi"));
  }
  return Unit{};
}

}  // namespace tarn
