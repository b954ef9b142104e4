/*
 * Implements the SQLite wrapper. Each distinct statement text is prepared once and kept in
 * statements_, then reset and rebound on every later use. query copies each result row into owning
 * SqlValue variants, so rows outlive the statement. Every failure becomes a std::runtime_error
 * carrying SQLite's message, and the destructor finalises all cached statements before closing the
 * connection.
 */
#include "sqlite_db.hpp"

#include <sqlite3.h>

#include <stdexcept>

namespace devserver {

// Strings and blobs come back as their bytes and integers as decimal text; a NULL or a double
// gives the empty string.
std::string SqlRow::text(std::size_t i) const {
  const SqlValue& v = values_.at(i);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* b = std::get_if<Blob>(&v)) return b->bytes;
  if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  return {};
}

std::optional<std::string> SqlRow::opt_text(std::size_t i) const {
  if (is_null(i)) return std::nullopt;
  return text(i);
}

// A double is truncated toward zero, and NULL, text and blob all read as 0, so opt_integer is
// needed when NULL must be told apart from zero.
std::int64_t SqlRow::integer(std::size_t i) const {
  const SqlValue& v = values_.at(i);
  if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  return 0;
}

std::optional<std::int64_t> SqlRow::opt_integer(std::size_t i) const {
  if (is_null(i)) return std::nullopt;
  return integer(i);
}

SqliteDb::SqliteDb(const std::string& path) {
  // NOMUTEX turns off SQLite's per-connection locking, which fits single-threaded use; CREATE
  // makes the file when it does not exist.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can fail and still leave a handle set, which must be closed; a null handle
    // means SQLite could not allocate one.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + path + ": " + message);
  }
  // Waits up to 5000 ms for a lock held by another connection before a step reports SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 5000);
}

SqliteDb::~SqliteDb() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

void SqliteDb::fail(const std::string& what) {
  throw std::runtime_error(what + ": " + sqlite3_errmsg(db_));
}

void SqliteDb::exec_script(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + message);
  }
}

// The cache key is the exact SQL text, so each distinct concatenated string gets its own cached
// statement. A reused statement is reset and its bindings are cleared, so parameters left from the
// previous call never carry over.
sqlite3_stmt* SqliteDb::prepared(const std::string& sql) {
  if (auto found = statements_.find(sql); found != statements_.end()) {
    sqlite3_reset(found->second);
    sqlite3_clear_bindings(found->second);
    return found->second;
  }
  sqlite3_stmt* statement = nullptr;
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused many times.
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                         nullptr) != SQLITE_OK) {
    fail("prepare failed for [" + sql + "]");
  }
  statements_.emplace(sql, statement);
  return statement;
}

// SQL parameters are 1-based, so params[0] binds to the first ?. SQLITE_TRANSIENT makes SQLite
// copy text and blob data, so the caller's strings need not outlive the call.
void SqliteDb::bind_all(sqlite3_stmt* statement, const std::vector<SqlValue>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    const SqlValue& value = params[i];
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
      rc = sqlite3_bind_null(statement, index);
    } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
      rc = sqlite3_bind_int64(statement, index, *n);
    } else if (const auto* d = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(statement, index, *d);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      rc = sqlite3_bind_text(statement, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else if (const auto* b = std::get_if<Blob>(&value)) {
      rc = sqlite3_bind_blob(statement, index, b->bytes.data(), static_cast<int>(b->bytes.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail("bind failed");
  }
}

std::vector<SqlRow> SqliteDb::query(const std::string& sql, const std::vector<SqlValue>& params) {
  sqlite3_stmt* statement = prepared(sql);
  bind_all(statement, params);
  std::vector<SqlRow> rows;
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) break;
    // Any result other than a row or done, such as a constraint error or SQLITE_BUSY, resets the
    // statement so the cached copy stays reusable, then throws.
    if (rc != SQLITE_ROW) {
      sqlite3_reset(statement);
      fail("query failed");
    }
    const int columns = sqlite3_column_count(statement);
    std::vector<SqlValue> values;
    values.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_NULL:
          values.emplace_back(nullptr);
          break;
        case SQLITE_INTEGER:
          values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
          break;
        case SQLITE_FLOAT:
          values.emplace_back(sqlite3_column_double(statement, c));
          break;
        case SQLITE_BLOB: {
          const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, c));
          // A zero-length blob can come back as a null pointer, hence the empty-string fallback;
          // the length always comes from sqlite3_column_bytes.
          values.emplace_back(Blob{std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, c)))});
          break;
        }
        default: {
          // Text is copied with an explicit byte count, so embedded NUL bytes are kept.
          const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          values.emplace_back(std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
        }
      }
    }
    rows.emplace_back(std::move(values));
  }
  // Resetting after SQLITE_DONE leaves the cached statement inactive between calls.
  sqlite3_reset(statement);
  return rows;
}

std::optional<SqlRow> SqliteDb::query_one(const std::string& sql, const std::vector<SqlValue>& params) {
  auto rows = query(sql, params);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// Only one step runs: a statement that yields rows has only its first evaluated, which is why
// SQLITE_ROW is accepted. The count is sqlite3_changes for the connection, that is, the rows
// changed by the most recent INSERT, UPDATE or DELETE.
int SqliteDb::execute(const std::string& sql, const std::vector<SqlValue>& params) {
  sqlite3_stmt* statement = prepared(sql);
  bind_all(statement, params);
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) fail("statement failed");
  return sqlite3_changes(db_);
}

}  // namespace devserver
