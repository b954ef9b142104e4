// Browser sign-in (OAuth 2 authorisation code with PKCE, loopback redirect), the token endpoint
// exchange shared with the refresh, and sign-out with revocation.
#pragma once

#include <string>
#include <string_view>

#include "form_encoding.h"
#include "host.h"
#include "result.h"
#include "tokens.h"

namespace tarn {

// The 19 Outline API paths the sign-in asks for, joined by single spaces.
extern const std::string requested_scope;

// outline_url + "/oauth/authorize" with the sign-in's query parameters appended in order, or the
// URL parser's description when that address is not a valid absolute URL.
Result<std::string> authorize_url(const std::string& outline_url, const std::string& client_id,
                                  const std::string& redirect_uri, const std::string& state,
                                  const std::string& code_challenge);

// One form POST to outline_url + "/oauth/token"; the answer decoded into a token set.
Result<Tokens> post_token(const Host& host, const FormPairs& form);

// tarn_auth_login: the whole sign-in; stores the new token set on success.
Result<Unit> sign_in(Host& host);

// tarn_auth_logout: clears the token set, then revokes it at Outline; never fails.
void sign_out(Host& host);

}  // namespace tarn
