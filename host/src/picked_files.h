// The files the user chose in the host's file chooser. The page gets an opaque reference to each
// and can upload only those: it never names a path on the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarn {

// What the page learns about a chosen file.
struct PickedFile {
  std::string uri;           // the reference, "picked:" and random hexadecimal digits
  std::string name;          // the file's name, without its folders
  std::string content_type;  // what the system takes it for; empty when it cannot tell
  std::uint64_t size = 0;

  nlohmann::json to_json() const {
    return {{"uri", uri}, {"name", name}, {"contentType", content_type}, {"size", size}};
  }
};

class PickedFiles {
 public:
  // Remembers `path` and describes it; nullopt when it is not a readable file.
  std::optional<PickedFile> remember(const std::string& path);
  // The path behind a reference the page sent; nullopt for a reference never handed out.
  std::optional<std::string> path_of(const std::string& uri) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::string> paths_;
};

enum class ChooserKind { image, any };

// The platform's file chooser. `done` is called once, on any thread, with the chosen path or
// nullopt when the user cancelled.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual void choose(ChooserKind kind, const std::string& title,
                      std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace tarn
