// Outline's API errors: an HTTP status, a snake_case id and a message, answered as
// {"ok": false, "error": id, "status": status, "message": message}.
#pragma once

#include <stdexcept>
#include <string>

namespace devserver {

class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string id, const std::string& message)
      : std::runtime_error(message), status_(status), id_(std::move(id)) {}
  int status() const { return status_; }
  const std::string& id() const { return id_; }

 private:
  int status_;
  std::string id_;
};

inline ApiError validation_error(const std::string& message) { return {400, "validation_error", message}; }
inline ApiError invalid_request(const std::string& message) { return {400, "invalid_request", message}; }
inline ApiError authentication_required(const std::string& message = "Authentication required") {
  return {401, "authentication_required", message};
}
inline ApiError authorization_error(const std::string& message = "Authorization error") {
  return {403, "authorization_error", message};
}
inline ApiError not_found(const std::string& message = "Resource not found") { return {404, "not_found", message}; }

}  // namespace devserver
