/*
 * Turns the settings file into name/value pairs: read_settings_file reads at most 1 MiB from the
 * path, then parse_settings walks it line by line, skipping blanks and comments and handing each
 * other line to read_line, which checks it and splits NAME=VALUE. Accepted lines fill values, a
 * later line for a name overwriting an earlier one; each rejected line or read failure becomes one
 * problem text instead of stopping the read.
 */
#include "settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "utf8.h"
#include "xdg_dirs.h"

namespace tarn {
namespace {

constexpr std::array<std::string_view, 4> setting_names = {"OUTLINE_URL", "OUTLINE_CLIENT_ID",
                                                           "OUTLINE_DOC_ID", "TARN_RICH_API_URL"};
constexpr size_t largest_file = 1024 * 1024;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Strips one pair only when both ends hold the same quote: 'abc' gives abc, while "abc' and a lone
// " stay as they are.
std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool has_control_character(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Tabs pass because they count as blanks; any other byte below 0x20, or DEL, rejects the line.
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) return true;
  }
  return false;
}

bool is_setting_name(std::string_view name) {
  for (std::string_view known : setting_names) {
    if (name == known) return true;
  }
  return false;
}

// The reason a line cannot be used, or empty when it sets `name` to `value`.
std::string read_line(std::string_view line, std::string& name, std::string& value) {
  if (!is_valid_utf8(line)) return "not valid UTF-8";
  if (has_control_character(line)) return "contains a control character";
  std::string_view text = trimmed(line);
  // The word must be followed by a blank, so exportOUTLINE_URL=x keeps that whole word as the name
  // and is rejected as unknown.
  if (text.starts_with("export") && text.size() > 6 && is_blank(text[6])) {
    text = trimmed(text.substr(6));
  }
  // Only the first = splits, so a value may itself contain =; an empty value after it is accepted.
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return "expected NAME=VALUE";
  std::string_view key = trimmed(text.substr(0, equals));
  if (key.empty()) return "expected NAME=VALUE";
  if (!is_setting_name(key)) {
    return "unknown setting " + printable(key);
  }
  name = key;
  value = unquoted(trimmed(text.substr(equals + 1)));
  return {};
}

}  // namespace

SettingsFile parse_settings(std::string_view text, std::string_view source) {
  SettingsFile file;
  size_t number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    // Lines are counted before any skip, so problem numbers match the file's own lines, blank and
    // comment lines included; the \r of a CRLF file is dropped first.
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string_view content = trimmed(line);
    if (content.empty() || content.starts_with('#')) continue;
    std::string name, value;
    std::string problem = read_line(line, name, value);
    if (problem.empty()) {
      file.values[name] = value;
    } else {
      file.problems.push_back("[config] " + std::string(source) + ":" + std::to_string(number) +
                              ": " + problem + "; line skipped");
    }
  }
  return file;
}

SettingsFile read_settings_file(const std::string& path) {
  SettingsFile none;
  if (path.empty()) return none;
  auto cannot_read = [&](int code) {
    none.problems.push_back("[config] cannot read " + path + ": " + std::strerror(code));
    return none;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? none : cannot_read(errno);
  std::string text;
  int failure = 0;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    failure = errno;
  } else if (S_ISDIR(info.st_mode)) {
    failure = EISDIR;
  } else {
    // Reads one byte past the limit to tell a file that is too large.
    char chunk[16384];
    // Stops as soon as more than largest_file bytes are held, so at most one chunk past the limit
    // is ever read.
    while (text.size() <= largest_file) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      text.append(chunk, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (failure != 0) return cannot_read(failure);
  if (text.size() > largest_file) {
    none.problems.push_back("[config] " + path + " is larger than 1 MiB; not read");
    return none;
  }
  return parse_settings(text, path);
}

std::string settings_file_path(const EnvLookup& env) {
  std::string base = xdg_config_home(env);
  return base.empty() ? std::string() : base + "/tarn/settings";
}

}  // namespace tarn
