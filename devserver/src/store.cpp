#include "store.hpp"

#include "ids.hpp"

#include <nlohmann/json.hpp>

namespace devserver {

namespace {

// Every statement uses IF NOT EXISTS, so running the script at each start keeps an existing
// database and its data, but it adds no columns to tables that already exist. The two partial
// unique indexes allow at most one collection membership and one document membership per user and
// target, and rows whose target is NULL are exempt from them.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS teams (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, sharing INTEGER NOT NULL, member_collection_create INTEGER NOT NULL,
  member_emails_visible INTEGER NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY, team_id TEXT NOT NULL REFERENCES teams(id), name TEXT NOT NULL, email TEXT NOT NULL UNIQUE,
  role TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, last_active_at TEXT,
  suspended INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS collections (
  id TEXT PRIMARY KEY, url_id TEXT NOT NULL UNIQUE, team_id TEXT NOT NULL REFERENCES teams(id), name TEXT NOT NULL,
  description TEXT, permission TEXT, icon TEXT, color TEXT, sharing INTEGER NOT NULL, idx TEXT NOT NULL,
  sort_field TEXT NOT NULL, sort_direction TEXT NOT NULL, created_by TEXT NOT NULL, created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL, deleted_at TEXT);
CREATE TABLE IF NOT EXISTS documents (
  id TEXT PRIMARY KEY, url_id TEXT NOT NULL UNIQUE, team_id TEXT NOT NULL REFERENCES teams(id), collection_id TEXT,
  parent_document_id TEXT, title TEXT NOT NULL, text TEXT NOT NULL, icon TEXT, color TEXT,
  full_width INTEGER NOT NULL, revision INTEGER NOT NULL, edited INTEGER NOT NULL, created_by TEXT NOT NULL,
  updated_by TEXT NOT NULL, collaborator_ids TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
  published_at TEXT, deleted_at TEXT, position REAL NOT NULL);
CREATE INDEX IF NOT EXISTS documents_by_team ON documents(team_id);
CREATE INDEX IF NOT EXISTS documents_by_parent ON documents(parent_document_id);
CREATE INDEX IF NOT EXISTS documents_by_collection ON documents(collection_id);
CREATE TABLE IF NOT EXISTS memberships (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, collection_id TEXT, document_id TEXT, permission TEXT NOT NULL,
  created_by TEXT NOT NULL, source_id TEXT, idx TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS memberships_collection_user ON memberships(collection_id, user_id)
  WHERE collection_id IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS memberships_document_user ON memberships(document_id, user_id)
  WHERE document_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS memberships_by_user ON memberships(user_id);
CREATE INDEX IF NOT EXISTS memberships_by_source ON memberships(source_id);
CREATE TABLE IF NOT EXISTS shares (
  id TEXT PRIMARY KEY, url_id TEXT UNIQUE, team_id TEXT NOT NULL, document_id TEXT, collection_id TEXT,
  published INTEGER NOT NULL, include_child_documents INTEGER NOT NULL, allow_indexing INTEGER NOT NULL,
  show_last_updated INTEGER NOT NULL, show_toc INTEGER NOT NULL, created_by TEXT NOT NULL, created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL, revoked_at TEXT, views INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS attachments (
  id TEXT PRIMARY KEY, team_id TEXT NOT NULL, user_id TEXT NOT NULL, document_id TEXT, name TEXT NOT NULL,
  content_type TEXT NOT NULL, size INTEGER NOT NULL, key TEXT NOT NULL UNIQUE, created_at TEXT NOT NULL,
  bytes BLOB);
CREATE TABLE IF NOT EXISTS oauth_codes (
  code_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, client_id TEXT NOT NULL, redirect_uri TEXT NOT NULL,
  scope TEXT NOT NULL, challenge TEXT, challenge_method TEXT NOT NULL, expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS oauth_tokens (
  id TEXT PRIMARY KEY, grant_id TEXT NOT NULL, user_id TEXT NOT NULL, client_id TEXT NOT NULL, scope TEXT NOT NULL,
  access_hash TEXT NOT NULL UNIQUE, refresh_hash TEXT NOT NULL UNIQUE, access_expires_at INTEGER NOT NULL,
  refresh_expires_at INTEGER NOT NULL, rotated_at INTEGER, revoked_at INTEGER);
CREATE INDEX IF NOT EXISTS oauth_tokens_by_grant ON oauth_tokens(grant_id);
CREATE TABLE IF NOT EXISTS api_keys (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, hash TEXT NOT NULL UNIQUE, scope TEXT, expires_at INTEGER);
CREATE TABLE IF NOT EXISTS sessions (
  hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL);
)sql";

// The order of each column list fixes the index its *_of mapper reads and the order in which its
// insert binds values.
constexpr const char* kTeamColumns =
    "id, name, sharing, member_collection_create, member_emails_visible, created_at, updated_at";
constexpr const char* kUserColumns =
    "id, team_id, name, email, role, created_at, updated_at, last_active_at, suspended";
constexpr const char* kCollectionColumns =
    "id, url_id, team_id, name, description, permission, icon, color, sharing, idx, sort_field, sort_direction, "
    "created_by, created_at, updated_at, deleted_at";
constexpr const char* kDocumentColumns =
    "id, url_id, team_id, collection_id, parent_document_id, title, text, icon, color, full_width, revision, edited, "
    "created_by, updated_by, collaborator_ids, created_at, updated_at, published_at, deleted_at, position";
constexpr const char* kMembershipColumns =
    "id, user_id, collection_id, document_id, permission, created_by, source_id, idx, created_at, updated_at";
constexpr const char* kShareColumns =
    "id, url_id, team_id, document_id, collection_id, published, include_child_documents, allow_indexing, "
    "show_last_updated, show_toc, created_by, created_at, updated_at, revoked_at, views";
// The last column only reports whether bytes are stored, as 0 or 1, so reading attachment metadata
// never loads the blob; attachment_bytes fetches it separately.
constexpr const char* kAttachmentColumns =
    "id, team_id, user_id, document_id, name, content_type, size, key, created_at, bytes IS NOT NULL";
// The access and refresh hashes are not selected, so an OAuthToken read back carries neither.
constexpr const char* kTokenColumns =
    "id, grant_id, user_id, client_id, scope, access_expires_at, refresh_expires_at, rotated_at, revoked_at";

// For example, select(kTeamColumns, "FROM teams WHERE id = ?") gives "SELECT id, name, ... FROM
// teams WHERE id = ?".
std::string select(const char* columns, const std::string& rest) {
  return std::string("SELECT ") + columns + " " + rest;
}

// Indexes follow kTeamColumns; columns 2 to 4 are the three flags, stored as integers and read
// back as bool.
Team team_of(const SqlRow& r) {
  return Team{r.text(0), r.text(1), r.boolean(2), r.boolean(3), r.boolean(4), r.text(5), r.text(6)};
}

User user_of(const SqlRow& r) {
  return User{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6), r.opt_text(7),
              r.boolean(8)};
}

Collection collection_of(const SqlRow& r) {
  return Collection{r.text(0),  r.text(1),  r.text(2),  r.text(3),  r.opt_text(4),  r.opt_text(5),
                    r.opt_text(6), r.opt_text(7), r.boolean(8), r.text(9), r.text(10), r.text(11),
                    r.text(12), r.text(13), r.text(14), r.opt_text(15)};
}

// Index 14 holds the JSON array written by document_values; nlohmann::json::parse throws if it is
// not valid JSON, and get throws if it is not an array of strings.
Document document_of(const SqlRow& r) {
  Document d;
  d.id = r.text(0);
  d.url_id = r.text(1);
  d.team_id = r.text(2);
  d.collection_id = r.opt_text(3);
  d.parent_document_id = r.opt_text(4);
  d.title = r.text(5);
  d.text = r.text(6);
  d.icon = r.opt_text(7);
  d.color = r.opt_text(8);
  d.full_width = r.boolean(9);
  d.revision = r.integer(10);
  d.edited = r.boolean(11);
  d.created_by = r.text(12);
  d.updated_by = r.text(13);
  d.collaborator_ids = nlohmann::json::parse(r.text(14)).get<std::vector<std::string>>();
  d.created_at = r.text(15);
  d.updated_at = r.text(16);
  d.published_at = r.opt_text(17);
  d.deleted_at = r.opt_text(18);
  d.position = static_cast<double>(r.integer(19));
  return d;
}

Membership membership_of(const SqlRow& r) {
  return Membership{r.text(0),     r.text(1),     r.opt_text(2), r.opt_text(3), r.text(4),
                    r.text(5),     r.opt_text(6), r.opt_text(7), r.text(8),     r.text(9)};
}

Share share_of(const SqlRow& r) {
  return Share{r.text(0),    r.opt_text(1), r.text(2),    r.opt_text(3), r.opt_text(4),
               r.boolean(5), r.boolean(6),  r.boolean(7), r.boolean(8),  r.boolean(9),
               r.text(10),   r.text(11),    r.text(12),   r.opt_text(13), r.integer(14)};
}

// Index 9 is the bytes IS NOT NULL flag from kAttachmentColumns, not the bytes themselves.
Attachment attachment_of(const SqlRow& r) {
  return Attachment{r.text(0), r.text(1), r.text(2), r.opt_text(3), r.text(4),
                    r.text(5), r.integer(6), r.text(7), r.text(8), r.boolean(9)};
}

OAuthToken token_of(const SqlRow& r) {
  return OAuthToken{r.text(0),    r.text(1),    r.text(2),        r.text(3),       r.text(4),
                    r.integer(5), r.integer(6), r.opt_integer(7), r.opt_integer(8)};
}

// Maps the row when there is one, so a lookup miss stays std::nullopt.
template <class T, class Map>
std::optional<T> first(const std::optional<SqlRow>& row, Map map) {
  if (!row) return std::nullopt;
  return map(*row);
}

// Maps rows in query order; an empty result gives an empty vector.
template <class T, class Map>
std::vector<T> all(const std::vector<SqlRow>& rows, Map map) {
  std::vector<T> out;
  out.reserve(rows.size());
  for (const SqlRow& r : rows) out.push_back(map(r));
  return out;
}

}  // namespace

Store::Store(const std::string& path) : db_(path) {
  if (path != ":memory:") db_.exec_script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  db_.exec_script("PRAGMA foreign_keys=ON;");
  create_schema();
}

void Store::create_schema() { db_.exec_script(kSchema); }

// ---- teams and users ----------------------------------------------------------------------

std::optional<Team> Store::team(const std::string& id) {
  return first<Team>(db_.query_one(select(kTeamColumns, "FROM teams WHERE id = ?"), {id}), team_of);
}

// Flags are widened to std::int64_t so they bind as SQLite integers 0 or 1; with foreign keys on,
// nothing else is checked here beyond the primary key.
void Store::insert_team(const Team& t) {
  db_.execute("INSERT INTO teams (" + std::string(kTeamColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?)",
              {t.id, t.name, std::int64_t{t.sharing}, std::int64_t{t.member_collection_create},
               std::int64_t{t.member_emails_visible}, t.created_at, t.updated_at});
}

std::optional<User> Store::user(const std::string& id) {
  return first<User>(db_.query_one(select(kUserColumns, "FROM users WHERE id = ?"), {id}), user_of);
}

std::optional<User> Store::user_by_email(const std::string& email) {
  return first<User>(db_.query_one(select(kUserColumns, "FROM users WHERE lower(email) = lower(?)"), {email}),
                     user_of);
}

std::optional<User> Store::user_by_id_or_email(const std::string& who) {
  // When ids::is_uuid accepts the text, it is looked up only as an id and never also as an email.
  return ids::is_uuid(who) ? user(who) : user_by_email(who);
}

std::vector<User> Store::team_users(const std::string& team_id) {
  // Ordered by creation time, with id breaking ties so equal timestamps still give a stable order.
  return all<User>(db_.query(select(kUserColumns, "FROM users WHERE team_id = ? ORDER BY created_at, id"), {team_id}),
                   user_of);
}

void Store::insert_user(const User& u) {
  db_.execute("INSERT INTO users (" + std::string(kUserColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {u.id, u.team_id, u.name, u.email, u.role, u.created_at, u.updated_at, nullable(u.last_active_at),
               std::int64_t{u.suspended}});
}

// ---- collections --------------------------------------------------------------------------

std::optional<Collection> Store::collection(const std::string& id) {
  return first<Collection>(db_.query_one(select(kCollectionColumns, "FROM collections WHERE id = ?"), {id}),
                           collection_of);
}

std::optional<Collection> Store::collection_by_url_id(const std::string& url_id) {
  return first<Collection>(db_.query_one(select(kCollectionColumns, "FROM collections WHERE url_id = ?"), {url_id}),
                           collection_of);
}

// Soft-deleted collections are left out. idx strings sort by raw bytes (COLLATE BINARY), and rows
// with equal idx put the most recently updated first.
std::vector<Collection> Store::team_collections(const std::string& team_id) {
  return all<Collection>(
      db_.query(select(kCollectionColumns,
                       "FROM collections WHERE team_id = ? AND deleted_at IS NULL ORDER BY idx COLLATE BINARY, "
                       "updated_at DESC"),
                {team_id}),
      collection_of);
}

void Store::insert_collection(const Collection& c) {
  db_.execute("INSERT INTO collections (" + std::string(kCollectionColumns) +
                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {c.id, c.url_id, c.team_id, c.name, nullable(c.description), nullable(c.permission), nullable(c.icon),
               nullable(c.color), std::int64_t{c.sharing}, c.index, c.sort_field, c.sort_direction, c.created_by,
               c.created_at, c.updated_at, nullable(c.deleted_at)});
}

// A soft delete: the row stays, team_collections stops listing it, but collection and
// collection_by_url_id still return it with deleted_at set.
void Store::mark_collection_deleted(const std::string& id, const std::string& now) {
  db_.execute("UPDATE collections SET deleted_at = ?, updated_at = ? WHERE id = ?", {now, now, id});
}

std::string Store::last_collection_index(const std::string& team_id) {
  // max(idx) compares text, so it returns the bytewise-greatest index. With no collections the
  // aggregate still returns one row holding NULL, which text() turns into the empty string.
  const auto row = db_.query_one("SELECT max(idx) FROM collections WHERE team_id = ?", {team_id});
  return row ? row->text(0) : std::string();
}

// ---- memberships --------------------------------------------------------------------------

std::optional<Membership> Store::collection_membership(const std::string& collection_id, const std::string& user_id) {
  return first<Membership>(
      db_.query_one(select(kMembershipColumns, "FROM memberships WHERE collection_id = ? AND user_id = ?"),
                    {collection_id, user_id}),
      membership_of);
}

std::vector<Membership> Store::collection_memberships(const std::string& collection_id) {
  return all<Membership>(
      db_.query(select(kMembershipColumns, "FROM memberships WHERE collection_id = ? ORDER BY created_at, id"),
                {collection_id}),
      membership_of);
}

std::optional<Membership> Store::document_membership(const std::string& document_id, const std::string& user_id) {
  return first<Membership>(
      db_.query_one(select(kMembershipColumns, "FROM memberships WHERE document_id = ? AND user_id = ?"),
                    {document_id, user_id}),
      membership_of);
}

std::optional<Membership> Store::membership(const std::string& id) {
  return first<Membership>(db_.query_one(select(kMembershipColumns, "FROM memberships WHERE id = ?"), {id}),
                           membership_of);
}

std::vector<Membership> Store::document_memberships(const std::string& document_id) {
  return all<Membership>(
      db_.query(select(kMembershipColumns, "FROM memberships WHERE document_id = ? ORDER BY created_at, id"),
                {document_id}),
      membership_of);
}

// Only memberships tied to a document with no source_id; ordered by idx bytewise, then created_at
// and id.
std::vector<Membership> Store::direct_document_memberships_of(const std::string& user_id) {
  return all<Membership>(
      db_.query(select(kMembershipColumns,
                       "FROM memberships WHERE user_id = ? AND document_id IS NOT NULL AND source_id IS NULL "
                       "ORDER BY idx COLLATE BINARY, created_at, id"),
                {user_id}),
      membership_of);
}

// Unlike the direct variant, this includes rows that have a source_id and has no ORDER BY, so
// their order is unspecified.
std::vector<Membership> Store::document_memberships_of(const std::string& user_id) {
  return all<Membership>(
      db_.query(select(kMembershipColumns, "FROM memberships WHERE user_id = ? AND document_id IS NOT NULL"),
                {user_id}),
      membership_of);
}

std::string Store::last_membership_index(const std::string& user_id) {
  // Same rule as last_collection_index, restricted to this user's document memberships; collection
  // memberships never count.
  const auto row =
      db_.query_one("SELECT max(idx) FROM memberships WHERE user_id = ? AND document_id IS NOT NULL", {user_id});
  return row ? row->text(0) : std::string();
}

// Inserts a new row, or for an id that already exists updates only permission, source_id and
// updated_at, so user, target, creator, idx and created_at keep their first values. ON
// CONFLICT(id) covers only the primary key, so a new id that repeats an existing (collection_id,
// user_id) or (document_id, user_id) pair still fails on the partial unique index.
void Store::upsert_membership(const Membership& m) {
  db_.execute("INSERT INTO memberships (" + std::string(kMembershipColumns) +
                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET permission = "
                  "excluded.permission, source_id = excluded.source_id, updated_at = excluded.updated_at",
              {m.id, m.user_id, nullable(m.collection_id), nullable(m.document_id), m.permission, m.created_by,
               nullable(m.source_id), nullable(m.index), m.created_at, m.updated_at});
}

void Store::delete_membership(const std::string& id) { db_.execute("DELETE FROM memberships WHERE id = ?", {id}); }

// Removes every membership whose source_id equals the given id; rows with a NULL source_id never
// match.
void Store::delete_memberships_from_source(const std::string& source_id) {
  db_.execute("DELETE FROM memberships WHERE source_id = ?", {source_id});
}

// ---- documents ----------------------------------------------------------------------------

std::optional<Document> Store::document(const std::string& id) {
  return first<Document>(db_.query_one(select(kDocumentColumns, "FROM documents WHERE id = ?"), {id}), document_of);
}

std::optional<Document> Store::document_by_url_id(const std::string& url_id) {
  return first<Document>(db_.query_one(select(kDocumentColumns, "FROM documents WHERE url_id = ?"), {url_id}),
                         document_of);
}

// No deleted_at filter and no ORDER BY, so soft-deleted documents are included and the order is
// unspecified.
std::vector<Document> Store::team_documents(const std::string& team_id) {
  return all<Document>(db_.query(select(kDocumentColumns, "FROM documents WHERE team_id = ?"), {team_id}),
                       document_of);
}

std::vector<Document> Store::children(const std::string& parent_id) {
  // Soft-deleted children are included; ties on position fall back to created_at.
  return all<Document>(
      db_.query(select(kDocumentColumns, "FROM documents WHERE parent_document_id = ? ORDER BY position, created_at"),
                {parent_id}),
      document_of);
}

std::vector<Document> Store::collection_documents(const std::string& collection_id) {
  // parent_document_id is not filtered, so this returns the collection's documents at every depth,
  // not only the top level.
  return all<Document>(
      db_.query(select(kDocumentColumns, "FROM documents WHERE collection_id = ? ORDER BY position, created_at"),
                {collection_id}),
      document_of);
}

namespace {
// Values follow kDocumentColumns exactly. collaborator_ids is written as a JSON array string, for
// example ["a","b"], which document_of parses back, and position binds as a REAL.
std::vector<SqlValue> document_values(const Document& d) {
  return {d.id,
          d.url_id,
          d.team_id,
          nullable(d.collection_id),
          nullable(d.parent_document_id),
          d.title,
          d.text,
          nullable(d.icon),
          nullable(d.color),
          std::int64_t{d.full_width},
          d.revision,
          std::int64_t{d.edited},
          d.created_by,
          d.updated_by,
          nlohmann::json(d.collaborator_ids).dump(),
          d.created_at,
          d.updated_at,
          nullable(d.published_at),
          nullable(d.deleted_at),
          d.position};
}
}  // namespace

void Store::insert_document(const Document& d) {
  db_.execute("INSERT INTO documents (" + std::string(kDocumentColumns) +
                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              document_values(d));
}

// Rewrites every column from d, including created_by and created_at, so any field left unset in d
// overwrites the stored value.
void Store::update_document(const Document& d) {
  std::vector<SqlValue> values = document_values(d);
  values.erase(values.begin());  // the id goes last, for the WHERE clause
  values.push_back(d.id);
  db_.execute(
      "UPDATE documents SET url_id = ?, team_id = ?, collection_id = ?, parent_document_id = ?, title = ?, text = ?, "
      "icon = ?, color = ?, full_width = ?, revision = ?, edited = ?, created_by = ?, updated_by = ?, "
      "collaborator_ids = ?, created_at = ?, updated_at = ?, published_at = ?, deleted_at = ?, position = ? "
      "WHERE id = ?",
      values);
}

double Store::next_position(const std::optional<std::string>& collection_id,
                            const std::optional<std::string>& parent_id) {
  // With a parent, siblings are that parent's children; otherwise they are the top-level documents
  // of the collection. `IS ?` lets an absent collection_id match NULL, which a plain = never
  // would. Siblings at positions 1, 2 and 3 give 4.
  const auto row = parent_id ? db_.query_one("SELECT max(position) FROM documents WHERE parent_document_id = ?",
                                             {*parent_id})
                             : db_.query_one(
                                   "SELECT max(position) FROM documents WHERE collection_id IS ? AND "
                                   "parent_document_id IS NULL",
                                   {nullable(collection_id)});
  // An aggregate always returns a row, and max() over no rows is NULL; that no-siblings case
  // starts at 1.
  if (!row || row->is_null(0)) return 1;
  return static_cast<double>(row->integer(0)) + 1;
}

// ---- shares -------------------------------------------------------------------------------

std::optional<Share> Store::share(const std::string& id) {
  return first<Share>(db_.query_one(select(kShareColumns, "FROM shares WHERE id = ?"), {id}), share_of);
}

std::optional<Share> Store::share_by_url_id(const std::string& url_id) {
  return first<Share>(db_.query_one(select(kShareColumns, "FROM shares WHERE url_id = ?"), {url_id}), share_of);
}

// Revoked shares are skipped; if several unrevoked shares exist for one document, the query does
// not define which one is returned.
std::optional<Share> Store::active_share_for_document(const std::string& document_id) {
  return first<Share>(
      db_.query_one(select(kShareColumns, "FROM shares WHERE document_id = ? AND revoked_at IS NULL"), {document_id}),
      share_of);
}

// document_id IS NULL limits this to shares of the collection itself, not shares of documents
// inside it.
std::optional<Share> Store::active_share_for_collection(const std::string& collection_id) {
  return first<Share>(db_.query_one(select(kShareColumns,
                                           "FROM shares WHERE collection_id = ? AND document_id IS NULL AND "
                                           "revoked_at IS NULL"),
                                    {collection_id}),
                      share_of);
}

void Store::insert_share(const Share& s) {
  db_.execute("INSERT INTO shares (" + std::string(kShareColumns) +
                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {s.id, nullable(s.url_id), s.team_id, nullable(s.document_id), nullable(s.collection_id),
               std::int64_t{s.published}, std::int64_t{s.include_child_documents}, std::int64_t{s.allow_indexing},
               std::int64_t{s.show_last_updated}, std::int64_t{s.show_toc}, s.created_by, s.created_at, s.updated_at,
               nullable(s.revoked_at), s.views});
}

// Only url_id, the flags, updated_at and revoked_at change; team, targets, creator, created_at and
// views keep their inserted values.
void Store::update_share(const Share& s) {
  db_.execute(
      "UPDATE shares SET url_id = ?, published = ?, include_child_documents = ?, allow_indexing = ?, "
      "show_last_updated = ?, show_toc = ?, updated_at = ?, revoked_at = ? WHERE id = ?",
      {nullable(s.url_id), std::int64_t{s.published}, std::int64_t{s.include_child_documents},
       std::int64_t{s.allow_indexing}, std::int64_t{s.show_last_updated}, std::int64_t{s.show_toc}, s.updated_at,
       nullable(s.revoked_at), s.id});
}

// ---- attachments --------------------------------------------------------------------------

std::optional<Attachment> Store::attachment(const std::string& id) {
  return first<Attachment>(db_.query_one(select(kAttachmentColumns, "FROM attachments WHERE id = ?"), {id}),
                           attachment_of);
}

std::optional<Attachment> Store::attachment_by_key(const std::string& key) {
  return first<Attachment>(db_.query_one(select(kAttachmentColumns, "FROM attachments WHERE key = ?"), {key}),
                           attachment_of);
}

// bytes is left NULL here. Until store_attachment_bytes fills it, attachment_bytes answers
// std::nullopt and the stored-bytes flag reads false.
void Store::insert_attachment(const Attachment& a) {
  db_.execute(
      "INSERT INTO attachments (id, team_id, user_id, document_id, name, content_type, size, key, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {a.id, a.team_id, a.user_id, nullable(a.document_id), a.name, a.content_type, a.size, a.key, a.created_at});
}

// size is passed separately and overwrites the size recorded at insert.
void Store::store_attachment_bytes(const std::string& id, const std::string& bytes, std::int64_t size) {
  db_.execute("UPDATE attachments SET bytes = ?, size = ? WHERE id = ?", {Blob{bytes}, size, id});
}

std::optional<std::string> Store::attachment_bytes(const std::string& id) {
  const auto row = db_.query_one("SELECT bytes FROM attachments WHERE id = ? AND bytes IS NOT NULL", {id});
  if (!row) return std::nullopt;
  // The column is a blob, and text() returns its bytes unchanged, so binary content is kept.
  return row->text(0);
}

// ---- OAuth, API keys, sessions -------------------------------------------------------------

void Store::insert_code(const std::string& code_hash, const AuthorizationCode& c) {
  // Every code starts unused (used = 0); consume_code can flip it exactly once.
  db_.execute(
      "INSERT INTO oauth_codes (code_hash, user_id, client_id, redirect_uri, scope, challenge, challenge_method, "
      "expires_at, used) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
      {code_hash, c.user_id, c.client_id, c.redirect_uri, c.scope, nullable(c.challenge), c.challenge_method,
       c.expires_at_ms});
}

std::optional<AuthorizationCode> Store::code(const std::string& code_hash) {
  const auto row = db_.query_one(
      "SELECT user_id, client_id, redirect_uri, scope, challenge, challenge_method, expires_at, used FROM oauth_codes "
      "WHERE code_hash = ?",
      {code_hash});
  if (!row) return std::nullopt;
  return AuthorizationCode{row->text(0), row->text(1),    row->text(2),    row->text(3),
                           row->opt_text(4), row->text(5), row->integer(6), row->boolean(7)};
}

bool Store::consume_code(const std::string& code_hash) {
  // The used = 0 condition makes this a one-shot test-and-set: of two calls for the same code,
  // only the first changes a row and returns true. An unknown hash also returns false.
  return db_.execute("UPDATE oauth_codes SET used = 1 WHERE code_hash = ? AND used = 0", {code_hash}) == 1;
}

void Store::insert_token(const OAuthToken& t, const std::string& access_hash, const std::string& refresh_hash) {
  db_.execute(
      "INSERT INTO oauth_tokens (id, grant_id, user_id, client_id, scope, access_hash, refresh_hash, "
      "access_expires_at, refresh_expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {t.id, t.grant_id, t.user_id, t.client_id, t.scope, access_hash, refresh_hash, t.access_expires_at_ms,
       t.refresh_expires_at_ms});
}

std::optional<OAuthToken> Store::token_by_access(const std::string& access_hash) {
  return first<OAuthToken>(
      db_.query_one(select(kTokenColumns, "FROM oauth_tokens WHERE access_hash = ?"), {access_hash}), token_of);
}

std::optional<OAuthToken> Store::token_by_refresh(const std::string& refresh_hash) {
  return first<OAuthToken>(
      db_.query_one(select(kTokenColumns, "FROM oauth_tokens WHERE refresh_hash = ?"), {refresh_hash}), token_of);
}

// Only records the rotation time; it neither revokes the token nor changes its expiries.
void Store::rotate_token(const std::string& id, std::int64_t now_ms) {
  db_.execute("UPDATE oauth_tokens SET rotated_at = ? WHERE id = ?", {now_ms, id});
}

void Store::revoke_token(const std::string& id, std::int64_t now_ms) {
  // coalesce keeps the first revocation time, so revoking again leaves revoked_at unchanged.
  db_.execute("UPDATE oauth_tokens SET revoked_at = coalesce(revoked_at, ?) WHERE id = ?", {now_ms, id});
}

void Store::revoke_grant(const std::string& grant_id, std::int64_t now_ms) {
  // Revokes every token sharing grant_id, and each token keeps its earlier revoked_at if it had
  // one.
  db_.execute("UPDATE oauth_tokens SET revoked_at = coalesce(revoked_at, ?) WHERE grant_id = ?", {now_ms, grant_id});
}

int Store::expire_access_tokens(std::int64_t now_ms) {
  // Every access expiry still later than now_ms is pulled back to now_ms, ending all live access
  // tokens at once while their refresh expiries stay as they were. The return value is how many
  // tokens were cut short; tokens already expired are untouched.
  return db_.execute("UPDATE oauth_tokens SET access_expires_at = ? WHERE access_expires_at > ?", {now_ms, now_ms});
}

void Store::insert_api_key(const ApiKey& k, const std::string& hash) {
  // An absent expiry is stored as NULL, which api_key reads back as std::nullopt.
  db_.execute("INSERT INTO api_keys (id, user_id, hash, scope, expires_at) VALUES (?, ?, ?, ?, ?)",
              {k.id, k.user_id, hash, nullable(k.scope),
               k.expires_at_ms ? SqlValue(*k.expires_at_ms) : SqlValue(nullptr)});
}

std::optional<ApiKey> Store::api_key(const std::string& hash) {
  // Expiry is returned but not checked, so unlike session_user this also finds expired keys.
  const auto row = db_.query_one("SELECT id, user_id, scope, expires_at FROM api_keys WHERE hash = ?", {hash});
  if (!row) return std::nullopt;
  return ApiKey{row->text(0), row->text(1), row->opt_text(2), row->opt_integer(3)};
}

void Store::insert_session(const std::string& hash, const std::string& user_id, std::int64_t expires_at_ms) {
  db_.execute("INSERT INTO sessions (hash, user_id, expires_at) VALUES (?, ?, ?)", {hash, user_id, expires_at_ms});
}

std::optional<std::string> Store::session_user(const std::string& hash, std::int64_t now_ms) {
  // A session whose expires_at equals now_ms counts as expired. Expired rows are only filtered out
  // here, never deleted.
  const auto row = db_.query_one("SELECT user_id FROM sessions WHERE hash = ? AND expires_at > ?", {hash, now_ms});
  if (!row) return std::nullopt;
  return row->text(0);
}

}  // namespace devserver
