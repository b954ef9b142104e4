// The HTML of the consent page that /oauth/authorize shows: who to sign in as, what the
// application asks for, Allow or Deny.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace devserver {

struct ConsentChoice {
  std::string user_id;
  std::string label;  // "Ada Rossi <ada@example.com> — Lakeside (admin)"
  bool selected = false;
};

struct ConsentView {
  std::string request_id;  // the pending authorisation request the form answers
  std::string client_id;
  std::string redirect_uri;
  std::vector<std::string> scopes;
  std::vector<ConsentChoice> users;
};

std::string html_escape(std::string_view text);
std::string consent_page(const ConsentView& view);

}  // namespace devserver
