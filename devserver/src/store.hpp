// Everything the server keeps, in SQLite: teams, users, collections, documents, memberships,
// shares, attachments (bytes included), OAuth codes and tokens, API keys and browser sessions.
// Secrets (tokens, codes, keys, sessions) are stored only as SHA-256 hashes.
#pragma once

#include "sqlite_db.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

// Each team-wide switch defaults to true, so a Team built without setting them allows sharing,
// lets members create collections and shows e-mails.
struct Team {
  std::string id;
  std::string name;
  bool sharing = true;
  bool member_collection_create = true;
  bool member_emails_visible = true;
  // Timestamps on these records are strings, while the OAuth, API key and session records below
  // use integer milliseconds.
  std::string created_at;
  std::string updated_at;
};

struct User {
  std::string id;
  std::string team_id;
  std::string name;
  std::string email;
  std::string role;  // "admin", "member", "viewer" or "guest"
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> last_active_at;
  bool suspended = false;

  // Each check compares the exact lowercase string, so a role such as "Admin", or an empty role,
  // passes none of them.
  bool is_admin() const { return role == "admin"; }
  bool is_viewer() const { return role == "viewer"; }
  bool is_guest() const { return role == "guest"; }
};

struct Collection {
  std::string id;
  // Kept alongside id so either can find the record: collection() looks up by id,
  // collection_by_url_id() by this value.
  std::string url_id;
  std::string team_id;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> permission;  // null: private
  std::optional<std::string> icon;
  std::optional<std::string> color;
  bool sharing = true;
  // A string, not a number; last_collection_index also returns a string, in the same form as this
  // field.
  std::string index;
  std::string sort_field = "index";
  std::string sort_direction = "asc";
  std::string created_by;
  std::string created_at;
  std::string updated_at;
  // The row is kept and only marked: mark_collection_deleted takes the time as a string, and
  // team_collections leaves such collections out.
  std::optional<std::string> deleted_at;
};

struct Document {
  std::string id;
  std::string url_id;
  std::string team_id;
  // next_position takes this pair as two optionals, so a position is asked for per collection and
  // parent.
  std::optional<std::string> collection_id;
  std::optional<std::string> parent_document_id;
  std::string title;
  std::string text;
  std::optional<std::string> icon;
  std::optional<std::string> color;
  bool full_width = false;
  // A freshly built Document value starts at revision 1, not 0.
  std::int64_t revision = 1;
  bool edited = false;  // updated at least once since creation
  std::string created_by;
  std::string updated_by;
  std::vector<std::string> collaborator_ids;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> published_at;
  // team_documents returns deleted documents too, so callers that want live ones must check this
  // field.
  std::optional<std::string> deleted_at;
  double position = 0;  // order among its siblings in the collection tree
};

// A user's membership of a collection (collection_id set) or of a document (document_id set).
struct Membership {
  std::string id;
  std::string user_id;
  std::optional<std::string> collection_id;
  std::optional<std::string> document_id;
  std::string permission;  // "read", "read_write" or "admin"
  std::string created_by;
  std::optional<std::string> source_id;  // set when inherited from a parent document's membership
  std::optional<std::string> index;
  std::string created_at;
  std::string updated_at;
};

// A share points at a document or a collection through the two optional ids, and
// active_share_for_document and active_share_for_collection find it from either side.
struct Share {
  std::string id;
  std::optional<std::string> url_id;
  std::string team_id;
  std::optional<std::string> document_id;
  std::optional<std::string> collection_id;
  bool published = false;
  bool include_child_documents = false;
  bool allow_indexing = true;
  bool show_last_updated = false;
  bool show_toc = false;
  std::string created_by;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> revoked_at;
  std::int64_t views = 0;
};

// Holds no content: the bytes are kept through store_attachment_bytes and read back with
// attachment_bytes, so an Attachment value carries metadata only.
struct Attachment {
  std::string id;
  std::string team_id;
  std::string user_id;
  std::optional<std::string> document_id;
  std::string name;
  std::string content_type;
  // store_attachment_bytes takes a size together with the bytes, so this field can be set again
  // when the content arrives.
  std::int64_t size = 0;
  std::string key;
  std::string created_at;
  bool uploaded = false;
};

// The code itself is not a field: insert_code and code() key the record by the code's SHA-256
// hash.
struct AuthorizationCode {
  std::string user_id;
  std::string client_id;
  std::string redirect_uri;
  std::string scope;
  // PKCE challenge, optional; challenge_method is a plain string and is present even when no
  // challenge is set.
  std::optional<std::string> challenge;
  std::string challenge_method;
  // An absolute time in milliseconds, the same unit as every now_ms argument in Store.
  std::int64_t expires_at_ms = 0;
  bool used = false;
};

// One record covers both an access and a refresh token: insert_token takes both hashes, and
// token_by_access or token_by_refresh finds the record by either one.
struct OAuthToken {
  std::string id;
  // revoke_grant acts on this id rather than on a token id, so it reaches every token that shares
  // the grant.
  std::string grant_id;
  std::string user_id;
  std::string client_id;
  std::string scope;
  std::int64_t access_expires_at_ms = 0;
  std::int64_t refresh_expires_at_ms = 0;
  std::optional<std::int64_t> rotated_at_ms;
  std::optional<std::int64_t> revoked_at_ms;
};

// The key itself is not stored here; insert_api_key and api_key take only its hash.
struct ApiKey {
  std::string id;
  std::string user_id;
  std::optional<std::string> scope;
  std::optional<std::int64_t> expires_at_ms;
};

// Owns a single SqliteDb; every method below reads or writes through it.
class Store {
 public:
  explicit Store(const std::string& path);  // ":memory:" for a throw-away store

  // Raw access for queries the typed methods don't cover.
  SqliteDb& db() { return db_; }
  // Forwards the work to SqliteDb::transaction and returns whatever that returns, so several Store
  // calls can run inside one transaction.
  template <class Work>
  auto transaction(Work&& work) {
    return db_.transaction(std::forward<Work>(work));
  }

  // Teams and users
  std::optional<Team> team(const std::string& id);
  void insert_team(const Team& team);
  std::optional<User> user(const std::string& id);
  std::optional<User> user_by_email(const std::string& email);
  std::optional<User> user_by_id_or_email(const std::string& who);  // a UUID is an id, else an e-mail
  std::vector<User> team_users(const std::string& team_id);
  void insert_user(const User& user);

  // Collections
  std::optional<Collection> collection(const std::string& id);
  std::optional<Collection> collection_by_url_id(const std::string& url_id);
  std::vector<Collection> team_collections(const std::string& team_id);  // not deleted
  void insert_collection(const Collection& collection);
  void mark_collection_deleted(const std::string& id, const std::string& now);
  // The result uses the same string form as Collection::index.
  std::string last_collection_index(const std::string& team_id);

  // Memberships
  std::optional<Membership> collection_membership(const std::string& collection_id, const std::string& user_id);
  std::vector<Membership> collection_memberships(const std::string& collection_id);
  std::optional<Membership> document_membership(const std::string& document_id, const std::string& user_id);
  std::optional<Membership> membership(const std::string& id);
  std::vector<Membership> document_memberships(const std::string& document_id);
  std::vector<Membership> direct_document_memberships_of(const std::string& user_id);
  std::vector<Membership> document_memberships_of(const std::string& user_id);
  std::string last_membership_index(const std::string& user_id);
  void upsert_membership(const Membership& membership);
  void delete_membership(const std::string& id);
  // Takes a source_id, the field that is set on memberships inherited from a parent document's
  // membership.
  void delete_memberships_from_source(const std::string& source_id);

  // Documents
  std::optional<Document> document(const std::string& id);
  std::optional<Document> document_by_url_id(const std::string& url_id);
  std::vector<Document> team_documents(const std::string& team_id);  // deleted ones included
  std::vector<Document> children(const std::string& parent_id);
  std::vector<Document> collection_documents(const std::string& collection_id);
  void insert_document(const Document& doc);
  void update_document(const Document& doc);
  // Either argument may be empty.
  double next_position(const std::optional<std::string>& collection_id, const std::optional<std::string>& parent_id);

  // Shares
  std::optional<Share> share(const std::string& id);
  std::optional<Share> share_by_url_id(const std::string& url_id);
  std::optional<Share> active_share_for_document(const std::string& document_id);
  std::optional<Share> active_share_for_collection(const std::string& collection_id);
  void insert_share(const Share& share);
  void update_share(const Share& share);

  // Attachments
  std::optional<Attachment> attachment(const std::string& id);
  std::optional<Attachment> attachment_by_key(const std::string& key);
  void insert_attachment(const Attachment& attachment);
  // The size is passed separately from the bytes.
  void store_attachment_bytes(const std::string& id, const std::string& bytes, std::int64_t size);
  std::optional<std::string> attachment_bytes(const std::string& id);

  // OAuth, API keys and browser sessions (hashes only)
  void insert_code(const std::string& code_hash, const AuthorizationCode& code);
  std::optional<AuthorizationCode> code(const std::string& code_hash);
  bool consume_code(const std::string& code_hash);  // false when already used
  void insert_token(const OAuthToken& token, const std::string& access_hash, const std::string& refresh_hash);
  std::optional<OAuthToken> token_by_access(const std::string& access_hash);
  std::optional<OAuthToken> token_by_refresh(const std::string& refresh_hash);
  void rotate_token(const std::string& id, std::int64_t now_ms);
  void revoke_token(const std::string& id, std::int64_t now_ms);
  void revoke_grant(const std::string& grant_id, std::int64_t now_ms);
  // Unlike the other token calls, this one returns an int count.
  int expire_access_tokens(std::int64_t now_ms);
  void insert_api_key(const ApiKey& key, const std::string& hash);
  std::optional<ApiKey> api_key(const std::string& hash);
  void insert_session(const std::string& hash, const std::string& user_id, std::int64_t expires_at_ms);
  // Returns the user id for a session hash, given the current time in milliseconds.
  std::optional<std::string> session_user(const std::string& hash, std::int64_t now_ms);

 private:
  void create_schema();
  SqliteDb db_;
};

}  // namespace devserver
