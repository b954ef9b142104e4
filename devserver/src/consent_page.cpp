/*
 * Builds the consent page as one HTML string. Each user choice becomes a radio button named
 * user_id, each scope becomes a list item, and the form posts request_id and the decision back to
 * /oauth/authorize. Every value taken from the view passes through html_escape, while the markup
 * and styling are fixed.
 */
#include "consent_page.hpp"

namespace devserver {

// Escapes the five characters that are special in HTML text and in double- or single-quoted
// attributes, so a label like Ann <a&b> shows literally. Other bytes, UTF-8 included, are copied
// unchanged.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string consent_page(const ConsentView& view) {
  std::string users;
  for (const ConsentChoice& choice : view.users) {
    // Only choices with selected set get the checked attribute; when none has it, no radio starts
    // checked.
    users += "<label class=\"user\"><input type=\"radio\" name=\"user_id\" value=\"" + html_escape(choice.user_id) +
             "\"" + (choice.selected ? " checked" : "") + "> " + html_escape(choice.label) + "</label>\n";
  }
  std::string scopes;
  for (const std::string& scope : view.scopes) scopes += "<li><code>" + html_escape(scope) + "</code></li>";
  return R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Authorize application</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
body{font-family:system-ui,sans-serif;background:#f4f6f8;color:#111;margin:0;padding:2rem}
main{max-width:34rem;margin:auto;background:#fff;border-radius:12px;padding:1.5rem 2rem;box-shadow:0 2px 10px #0002}
.user{display:block;padding:.4rem 0}ul{max-height:12rem;overflow:auto;font-size:.85rem}
button{font-size:1rem;padding:.5rem 1.4rem;margin-right:.6rem;border-radius:8px;border:1px solid #888;cursor:pointer}
button[value=allow]{background:#0366d6;color:#fff;border-color:#0366d6}small{color:#555}
</style></head><body><main>
<h1>Authorize application</h1>
<p><strong>)" + html_escape(view.client_id) + R"(</strong> wants to access this Outline devserver as you.</p>
<p><small>It will return to <code>)" + html_escape(view.redirect_uri) + R"(</code></small></p>
<form method="post" action="/oauth/authorize">
<input type="hidden" name="request_id" value=")" + html_escape(view.request_id) + R"(">
<fieldset><legend>Sign in as</legend>
)" + users + R"(</fieldset>
<p>Requested access:</p><ul>)" + scopes + R"(</ul>
<button type="submit" name="decision" value="allow">Allow</button>
<button type="submit" name="decision" value="deny">Deny</button>
</form></main></body></html>
)";
}

}  // namespace devserver
