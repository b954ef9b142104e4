// A small RAII layer over SQLite: cached prepared statements, positional parameters and rows
// read by column index. Single-threaded use only (the server runs on one thread).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace devserver {

struct Blob {
  std::string bytes;
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

// Optional text as a parameter: NULL when absent.
inline SqlValue nullable(const std::optional<std::string>& text) {
  return text ? SqlValue(*text) : SqlValue(nullptr);
}

class SqlRow {
 public:
  explicit SqlRow(std::vector<SqlValue> values) : values_(std::move(values)) {}
  bool is_null(std::size_t i) const { return std::holds_alternative<std::nullptr_t>(values_.at(i)); }
  std::string text(std::size_t i) const;
  std::optional<std::string> opt_text(std::size_t i) const;
  std::int64_t integer(std::size_t i) const;
  std::optional<std::int64_t> opt_integer(std::size_t i) const;
  bool boolean(std::size_t i) const { return integer(i) != 0; }
  std::size_t size() const { return values_.size(); }

 private:
  std::vector<SqlValue> values_;
};

class SqliteDb {
 public:
  // `path` ":memory:" gives a private in-memory database.
  explicit SqliteDb(const std::string& path);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  void exec_script(const std::string& sql);
  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params = {});
  std::optional<SqlRow> query_one(const std::string& sql, const std::vector<SqlValue>& params = {});
  // Runs a statement and answers the number of rows it changed.
  int execute(const std::string& sql, const std::vector<SqlValue>& params = {});

  // Runs `work` inside BEGIN IMMEDIATE ... COMMIT; rolls back when it throws.
  template <class Work>
  auto transaction(Work&& work) {
    exec_script("BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<decltype(work())>) {
        work();
        exec_script("COMMIT");
      } else {
        auto result = work();
        exec_script("COMMIT");
        return result;
      }
    } catch (...) {
      exec_script("ROLLBACK");
      throw;
    }
  }

 private:
  sqlite3_stmt* prepared(const std::string& sql);
  void bind_all(sqlite3_stmt* statement, const std::vector<SqlValue>& params);
  [[noreturn]] void fail(const std::string& what);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace devserver
