// The OAuth 2 server: authorize, consent, code exchange with PKCE, refresh rotation and reuse,
// revocation, token lifetime and route scopes.
#include "test_server.hpp"

namespace devserver::testing {
namespace {

// Fixture for the OAuth tests. code_for runs the consent flow and returns the issued code.
// exchange posts any form to /oauth/token, and status_with returns the auth.info status for a
// given access token.
class OAuth : public DevserverTest {
 protected:
  // A code issued through the consent page for Ada, with `pkce`'s challenge.
  std::string code_for(const Pkce& pkce, const std::string& email = "ada@example.com") {
    // The authorize request carries an S256 challenge, binding the code to pkce. The consent
    // decision must be a 302 that echoes the state st4te, checked before the code is read from the
    // Location query.
    const Reply page = server().authorize({{"code_challenge", pkce.challenge}, {"code_challenge_method", "S256"}});
    EXPECT_EQ(page.status, 200) << page.body;
    const Reply decision = server().allow(page, email);
    EXPECT_EQ(decision.status, 302) << decision.body;
    EXPECT_EQ(query_param(decision.header("location"), "state"), "st4te");
    return query_param(decision.header("location"), "code");
  }

  Reply exchange(const std::vector<std::pair<std::string, std::string>>& fields) {
    // Posts the fields exactly as given, with no defaults added, so tests can omit or alter any
    // field.
    return client().post_form("/oauth/token", fields);
  }

  int status_with(const std::string& access_token) { return client().api("auth.info", Json::object(), access_token).status; }
};

TEST_F(OAuth, FullSignInGivesAWorkingTokenPair) {
  const Json tokens = server().sign_in("bruno@example.com");
  // An access token is the ol_at_ prefix plus 64 characters, 70 in all. expires_in is 3600
  // seconds, and scope equals kAppScope.
  EXPECT_EQ(tokens["access_token"].get<std::string>().rfind("ol_at_", 0), 0u);
  EXPECT_EQ(tokens["access_token"].get<std::string>().size(), 6u + 64u);
  EXPECT_EQ(tokens["refresh_token"].get<std::string>().rfind("ol_rt_", 0), 0u);
  EXPECT_EQ(tokens["expires_in"], 3600);
  EXPECT_EQ(tokens["token_type"], "Bearer");
  EXPECT_EQ(tokens["scope"], kAppScope);
  const Reply me = client().api("auth.info", Json::object(), tokens["access_token"]);
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.json()["data"]["user"]["email"], "bruno@example.com");
  EXPECT_EQ(me.json()["data"]["team"]["id"], kLakeside);
}

TEST_F(OAuth, ConsentPageListsUsersAndDenyRedirectsWithAccessDenied) {
  const Reply page = server().authorize({});
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.header("content-type").find("text/html"), std::string::npos);
  // The consent page is HTML served with X-Frame-Options DENY, and it names each of the three
  // seeded users. A deny redirects to kRedirectUri with error=access_denied and the request's
  // state.
  EXPECT_EQ(page.header("x-frame-options"), "DENY");
  for (const char* who : {"Ada Rossi", "Bruno Verdi", "Carla Neri"}) EXPECT_NE(page.body.find(who), std::string::npos);
  const std::string request_id = form_field(page.body, "request_id");
  const Reply denied = client().post_form("/oauth/authorize", {{"request_id", request_id}, {"decision", "deny"}});
  ASSERT_EQ(denied.status, 302);
  EXPECT_EQ(denied.header("location"), kRedirectUri + "?error=access_denied&state=st4te");
  // Each page answers once.
  const Reply again = client().post_form("/oauth/authorize", {{"request_id", request_id}, {"decision", "allow"}});
  EXPECT_EQ(again.status, 400);
}

TEST_F(OAuth, ApprovalSetsABrowserSessionThatThePagePreselects) {
  const Reply page = server().authorize({});
  // Approving as kCarla sets an HttpOnly accessToken cookie. The cookie up to its first ';' is
  // replayed on a fresh authorize request, and the input whose value is kCarla must then be marked
  // checked.
  const Reply allowed = client().post_form("/oauth/authorize", {{"request_id", form_field(page.body, "request_id")},
                                                                {"user_id", kCarla},
                                                                {"decision", "allow"}});
  ASSERT_EQ(allowed.status, 302);
  const std::string cookie = allowed.header("set-cookie");
  ASSERT_EQ(cookie.rfind("accessToken=", 0), 0u);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  const std::string session = cookie.substr(0, cookie.find(';'));
  const Reply next = client().request("GET", "/oauth/authorize?client_id=" + kClientId +
                                                 "&redirect_uri=http%3A%2F%2F127.0.0.1%3A53682%2Foauth&response_type=code&state=s",
                                      "", {{"Cookie", session}});
  const std::size_t carla = next.body.find("value=\"" + kCarla + "\"");
  ASSERT_NE(carla, std::string::npos);
  // The slice runs from the value attribute to the next '>', so checked is only found if it
  // belongs to that same tag.
  EXPECT_EQ(next.body.substr(carla, next.body.find('>', carla) - carla).find("checked") != std::string::npos, true);
}

// A query override passed to authorize(), plus a fragment that error_description must contain.
struct AuthorizeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> query;
  const char* description_part;
};

class AuthorizeRefusals : public OAuth, public ::testing::WithParamInterface<AuthorizeCase> {};

TEST_P(AuthorizeRefusals, AnswerOAuthErrorsWithoutRedirecting) {
  // These errors must be answered directly, not redirected. The test requires a 400, no Location
  // header and a JSON invalid_request error.
  const Reply reply = server().authorize(GetParam().query);
  EXPECT_EQ(reply.status, 400) << reply.body;
  EXPECT_TRUE(reply.header("location").empty());
  const Json body = reply.json();
  EXPECT_EQ(body["error"], "invalid_request");
  EXPECT_NE(body["error_description"].get<std::string>().find(GetParam().description_part), std::string::npos)
      << body.dump();
}

// Redirect URIs must match exactly: another port or a trailing slash is refused. Catch-all,
// every-route and unknown scopes are refused. An unsupported challenge method must appear in the
// description, and the last row expects the exact quoted text given there.
INSTANTIATE_TEST_SUITE_P(
    Table, AuthorizeRefusals,
    ::testing::Values(AuthorizeCase{"UnknownClient", {{"client_id", "someoneelse000000000"}}, "client is invalid"},
                      AuthorizeCase{"MissingClient", {{"client_id", ""}}, "client_id"},
                      AuthorizeCase{"OtherPort", {{"redirect_uri", "http://127.0.0.1:53683/oauth"}}, "redirect_uri"},
                      AuthorizeCase{"OtherPath", {{"redirect_uri", "http://127.0.0.1:53682/oauth/"}}, "redirect_uri"},
                      AuthorizeCase{"MissingState", {{"state", ""}}, "state"},
                      AuthorizeCase{"TokenResponseType", {{"response_type", "token"}}, "response_type"},
                      AuthorizeCase{"CatchAllScope", {{"scope", "*"}}, "scope"},
                      AuthorizeCase{"EveryRouteScope", {{"scope", "/api/*.*"}}, "scope"},
                      AuthorizeCase{"UnknownScope", {{"scope", "read everything"}}, "scope"},
                      AuthorizeCase{"PlainUnknownMethod", {{"code_challenge", "x"}, {"code_challenge_method", "S512"}},
                                    "S512"},
                      // Found by fuzz_devserver_request: the echoed value is not UTF-8.
                      AuthorizeCase{"MethodNotUtf8", {{"code_challenge", "x"}, {"code_challenge_method", "S\xFF\xFF"}},
                                    "'S\xEF\xBF\xBD\xEF\xBF\xBD'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OAuth, MissingScopeBecomesReadWrite) {
  const Pkce pkce = make_pkce();
  // An explicit empty scope is refused. Leaving the scope parameter out entirely instead shows
  // read and write on the consent page.
  const Reply page = server().authorize({{"scope", ""}, {"code_challenge", pkce.challenge}});
  EXPECT_EQ(page.status, 400);  // an empty scope names nothing
  const Reply without = client().request(
      "GET", "/oauth/authorize?client_id=" + kClientId +
                 "&redirect_uri=http%3A%2F%2F127.0.0.1%3A53682%2Foauth&response_type=code&state=s&code_challenge=" +
                 pkce.challenge + "&code_challenge_method=S256");
  ASSERT_EQ(without.status, 200);
  EXPECT_NE(without.body.find("<code>read</code>"), std::string::npos);
  EXPECT_NE(without.body.find("<code>write</code>"), std::string::npos);
}

// A refused code exchange: the edits applied to an otherwise valid form, and the description
// fragment expected back.
struct ExchangeCase {
  const char* name;
  // Changes to the correct form; a value of "-" removes the field.
  std::vector<std::pair<std::string, std::string>> changes;
  const char* description_part;
};

class CodeExchangeRefusals : public OAuth, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(CodeExchangeRefusals, AreOutlinesInvalidRequest) {
  const Pkce pkce = make_pkce();
  const std::string code = code_for(pkce);
  std::vector<std::pair<std::string, std::string>> form = {{"grant_type", "authorization_code"},
                                                           {"code", code},
                                                           {"client_id", kClientId},
                                                           {"redirect_uri", kRedirectUri},
                                                           {"code_verifier", pkce.verifier}};
  // Each change first removes every field with that name, then adds the new value unless it is
  // "-". One change can therefore replace a field or delete it.
  for (const auto& [name, value] : GetParam().changes) {
    std::erase_if(form, [&](const auto& f) { return f.first == name; });
    if (value != "-") form.emplace_back(name, value);
  }
  const Reply reply = exchange(form);
  EXPECT_EQ(reply.status, 400) << reply.body;
  EXPECT_EQ(reply.json()["error"], "invalid_request");
  EXPECT_NE(reply.json()["error_description"].get<std::string>().find(GetParam().description_part), std::string::npos)
      << reply.body;
  // Error replies from the token endpoint must also carry Cache-Control: no-store.
  EXPECT_EQ(reply.header("cache-control"), "no-store");
  // The code is still good after a refused attempt with a wrong verifier or redirect.
  const Reply good = server().exchange_code(code, pkce.verifier);
  EXPECT_EQ(good.status, 200) << good.body;
}

// A wrong or too-short verifier fails the verifier check. A missing verifier is reported as client
// credentials that cannot be retrieved. The unknown code keeps the ol_ac_ prefix and a
// 64-character tail, so only its value is wrong.
INSTANTIATE_TEST_SUITE_P(
    Table, CodeExchangeRefusals,
    ::testing::Values(
        ExchangeCase{"WrongVerifier", {{"code_verifier", std::string(64, 'a')}}, "code verifier is invalid"},
        ExchangeCase{"ShortVerifier", {{"code_verifier", "abc"}}, "code verifier is invalid"},
        ExchangeCase{"NoVerifier", {{"code_verifier", "-"}}, "cannot retrieve client credentials"},
        ExchangeCase{"WrongRedirect", {{"redirect_uri", "http://127.0.0.1:53682/other"}}, "redirect_uri"},
        ExchangeCase{"NoRedirect", {{"redirect_uri", "-"}}, "redirect_uri"},
        ExchangeCase{"UnknownCode", {{"code", "ol_ac_" + std::string(64, '0')}}, "authorization code is invalid"},
        ExchangeCase{"WrongClient", {{"client_id", "zzzzzzzzzzzzzzzzzzzz"}}, "client is invalid"},
        ExchangeCase{"NoClient", {{"client_id", "-"}}, "client_id"},
        ExchangeCase{"NoGrantType", {{"grant_type", "-"}}, "grant_type"},
        ExchangeCase{"PasswordGrant", {{"grant_type", "password"}}, "grant_type"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OAuth, CodesAreSingleUse) {
  const Pkce pkce = make_pkce();
  const std::string code = code_for(pkce);
  // The first exchange consumes the code. The second gets the invalid-grant description for an
  // unknown code.
  EXPECT_EQ(server().exchange_code(code, pkce.verifier).status, 200);
  const Reply reused = server().exchange_code(code, pkce.verifier);
  EXPECT_EQ(reused.status, 400);
  EXPECT_EQ(reused.json()["error_description"], "Invalid grant: authorization code is invalid");
}

TEST_F(OAuth, CodesExpireAfterFiveMinutes) {
  const Pkce pkce = make_pkce();
  const std::string code = code_for(pkce);
  // The server clock is moved through the admin endpoint instead of sleeping. 301 seconds is one
  // past five minutes.
  ASSERT_EQ(admin("clock/advance", {{"seconds", 301}}).status, 200);
  const Reply late = server().exchange_code(code, pkce.verifier);
  EXPECT_EQ(late.status, 400);
  EXPECT_EQ(late.json()["error_description"], "Invalid grant: authorization code has expired");
}

TEST_F(OAuth, CodeWithoutChallengeCannotBeExchanged) {
  const Reply page = server().authorize({});
  // A page requested without code_challenge still yields an ol_ac_ code after approval. Yet
  // exchanging it with a fresh verifier is refused with 400.
  const Reply decision = client().post_form(
      "/oauth/authorize", {{"request_id", form_field(page.body, "request_id")}, {"user_id", kAda}, {"decision", "allow"}});
  const std::string code = query_param(decision.header("location"), "code");
  EXPECT_EQ(code.rfind("ol_ac_", 0), 0u);
  const Reply reply = server().exchange_code(code, make_pkce().verifier);
  EXPECT_EQ(reply.status, 400);
}

TEST_F(OAuth, TokenEndpointRefusesJson) {
  // /oauth/token refuses the same fields when they are sent as JSON instead of a form.
  const Reply reply = client().request("POST", "/oauth/token",
                                       Json{{"grant_type", "refresh_token"}, {"refresh_token", "x"}}.dump(),
                                       {{"Content-Type", "application/json"}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json()["error"], "invalid_request");
}

TEST_F(OAuth, RefreshRotatesThePair) {
  const Json first = server().sign_in("ada@example.com");
  // Refresh issues a new pair with the same scope, and the old access token stops working at once.
  // Replaying the old refresh token is refused as invalid.
  const Reply rotated = server().refresh(first["refresh_token"]);
  ASSERT_EQ(rotated.status, 200) << rotated.body;
  const Json second = rotated.json();
  EXPECT_NE(second["access_token"], first["access_token"]);
  EXPECT_NE(second["refresh_token"], first["refresh_token"]);
  EXPECT_EQ(second["scope"], kAppScope);
  EXPECT_EQ(status_with(second["access_token"]), 200);
  const Reply old = client().api("auth.info", Json::object(), first["access_token"]);
  EXPECT_EQ(old.status, 401);
  EXPECT_EQ(old.json()["error"], "authentication_required");
  EXPECT_EQ(old.json()["message"], "Invalid access token");
  const Reply reused = server().refresh(first["refresh_token"]);
  EXPECT_EQ(reused.status, 400);
  EXPECT_EQ(reused.json()["error_description"], "Invalid grant: refresh token is invalid");
  // Within ten seconds of the rotation the reuse is only refused: the new pair lives on.
  EXPECT_EQ(status_with(second["access_token"]), 200);
}

TEST_F(OAuth, RefreshReuseLongAfterRotationEndsTheGrant) {
  const Json first = server().sign_in("ada@example.com");
  const Json second = server().refresh(first["refresh_token"]).json();
  // Eleven seconds takes the replay past the ten-second window. Replaying the old refresh token
  // now also ends the second pair: its access token gets 401 and its refresh token is refused.
  ASSERT_EQ(admin("clock/advance", {{"seconds", 11}}).status, 200);
  EXPECT_EQ(server().refresh(first["refresh_token"]).status, 400);
  EXPECT_EQ(status_with(second["access_token"]), 401);
  EXPECT_EQ(server().refresh(second["refresh_token"]).status, 400);
}

TEST_F(OAuth, RefreshNeedsTheClientAndMayOnlyNarrow) {
  const Json first = server().sign_in("ada@example.com");
  // A refresh without client_id is refused, and so is asking for write. Asking for /api/auth.info
  // is granted, and the narrowed token then gets 403 on documents.list.
  const Reply no_client = exchange({{"grant_type", "refresh_token"}, {"refresh_token", first["refresh_token"]}});
  EXPECT_EQ(no_client.status, 400);
  const Reply wider = exchange({{"grant_type", "refresh_token"},
                                {"refresh_token", first["refresh_token"]},
                                {"client_id", kClientId},
                                {"scope", "write"}});
  EXPECT_EQ(wider.status, 400);
  const Reply narrower = exchange({{"grant_type", "refresh_token"},
                                   {"refresh_token", first["refresh_token"]},
                                   {"client_id", kClientId},
                                   {"scope", "/api/auth.info"}});
  ASSERT_EQ(narrower.status, 200) << narrower.body;
  EXPECT_EQ(narrower.json()["scope"], "/api/auth.info");
  EXPECT_EQ(client().api("documents.list", Json::object(), narrower.json()["access_token"]).status, 403);
}

TEST_F(OAuth, RefreshTokensExpire) {
  const Json first = server().tokens("ada@example.com");
  // 31 * 24 * 3600 is 2678400 seconds, 31 days. The refresh is then refused with the expired
  // description rather than the invalid one.
  ASSERT_EQ(admin("clock/advance", {{"seconds", 31 * 24 * 3600}}).status, 200);
  const Reply late = server().refresh(first["refresh_token"]);
  EXPECT_EQ(late.status, 400);
  EXPECT_EQ(late.json()["error_description"], "Invalid grant: refresh token has expired");
}

TEST_F(OAuth, AccessTokensExpireAfterTheirLifetime) {
  const Json pair = server().tokens("ada@example.com");
  // 3601 seconds is one past the 3600-second lifetime. The access token is refused as expired,
  // while its refresh token still works.
  ASSERT_EQ(admin("clock/advance", {{"seconds", 3601}}).status, 200);
  const Reply reply = client().api("auth.info", Json::object(), pair["access_token"]);
  EXPECT_EQ(reply.status, 401);
  EXPECT_EQ(reply.json()["message"], "Access token is expired");
  EXPECT_EQ(server().refresh(pair["refresh_token"]).status, 200);
}

class RevokeEitherToken : public OAuth, public ::testing::WithParamInterface<const char*> {};

TEST_P(RevokeEitherToken, EndsBoth) {
  const Json pair = server().sign_in("ada@example.com");
  // Revoking either half of the pair by its value ends both. The access token gets 401 and the
  // refresh token is refused.
  const Reply revoked = client().post_form("/oauth/revoke", {{"token", pair[GetParam()]}, {"client_id", kClientId}});
  EXPECT_EQ(revoked.status, 200);
  EXPECT_EQ(revoked.json(), Json({{"success", true}}));
  EXPECT_EQ(status_with(pair["access_token"]), 401);
  EXPECT_EQ(server().refresh(pair["refresh_token"]).status, 400);
}

INSTANTIATE_TEST_SUITE_P(Tokens, RevokeEitherToken, ::testing::Values("access_token", "refresh_token"));

TEST_F(OAuth, RevokeAnswersSuccessForAnything) {
  // Revocation answers 200 with success true both for an unknown token and for an empty form. A
  // JSON body is accepted too, and it does revoke the token.
  EXPECT_EQ(client().post_form("/oauth/revoke", {{"token", "nonsense"}}).json(), Json({{"success", true}}));
  EXPECT_EQ(client().post_form("/oauth/revoke", {}).status, 200);
  const Json pair = server().tokens("bruno@example.com");
  const Reply json_revoke = client().request("POST", "/oauth/revoke", Json{{"token", pair["access_token"]}}.dump(),
                                             {{"Content-Type", "application/json"}});
  EXPECT_EQ(json_revoke.status, 200);
  EXPECT_EQ(status_with(pair["access_token"]), 401);
}

TEST_F(OAuth, DiscoveryDocument) {
  // The discovery document builds its endpoints from server().url() and lists S256 as the only
  // challenge method.
  const Reply reply = client().request("GET", "/.well-known/oauth-authorization-server");
  ASSERT_EQ(reply.status, 200);
  const Json doc = reply.json();
  EXPECT_EQ(doc["authorization_endpoint"], server().url() + "/oauth/authorize");
  EXPECT_EQ(doc["token_endpoint"], server().url() + "/oauth/token");
  EXPECT_EQ(doc["code_challenge_methods_supported"], Json::array({"S256"}));
}

// ---- route scopes ------------------------------------------------------------------------

struct ScopeCase {
  // A method, and whether a token with kAppScope may call it. Refused methods must get the exact
  // 403 envelope.
  const char* method;
  bool allowed_with_app_scope;
};

class AppScope : public OAuth, public ::testing::WithParamInterface<ScopeCase> {};

TEST_P(AppScope, MethodsOutsideTheRouteScopesAre403) {
  // Both id and documentId are sent, so each method finds whichever argument it reads. Allowed
  // methods are only required to avoid 401 and 403, since other errors may still occur.
  const std::string token = server().tokens("ada@example.com", kAppScope)["access_token"];
  const Reply reply = client().api(GetParam().method, {{"id", kGroceries}, {"documentId", kGroceries}}, token);
  if (GetParam().allowed_with_app_scope) {
    EXPECT_NE(reply.status, 403) << reply.body;
    EXPECT_NE(reply.status, 401) << reply.body;
  } else {
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.json(), Json({{"ok", false},
                                  {"error", "authorization_error"},
                                  {"status", 403},
                                  {"message", "Access token does not have access to this resource"}}));
  }
}

// Share methods and user add/remove on documents and collections fall outside kAppScope. Document
// info and memberships, auth.info and userMemberships.list fall inside it. The name lambda
// replaces dots with underscores, because gtest test names must be identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, AppScope,
    ::testing::Values(ScopeCase{"shares.info", false}, ScopeCase{"shares.create", false},
                      ScopeCase{"shares.update", false}, ScopeCase{"shares.revoke", false},
                      ScopeCase{"documents.add_user", false}, ScopeCase{"documents.remove_user", false},
                      ScopeCase{"collections.add_user", false}, ScopeCase{"collections.remove_user", false},
                      ScopeCase{"documents.info", true}, ScopeCase{"documents.memberships", true},
                      ScopeCase{"auth.info", true}, ScopeCase{"userMemberships.list", true}),
    [](const auto& info) {
      std::string name = info.param.method;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

TEST_F(OAuth, GlobalAndNamespacedScopes) {
  // A read token can list documents but not update them. A documents:read token is refused on
  // collections.list and even on auth.info.
  const std::string reader = server().tokens("ada@example.com", "read")["access_token"];
  EXPECT_EQ(client().api("documents.list", Json::object(), reader).status, 200);
  EXPECT_EQ(client().api("documents.update", {{"id", kGroceries}, {"text", "x"}}, reader).status, 403);
  const std::string docs = server().tokens("ada@example.com", "documents:read")["access_token"];
  EXPECT_EQ(client().api("documents.info", {{"id", kGroceries}}, docs).status, 200);
  EXPECT_EQ(client().api("collections.list", Json::object(), docs).status, 403);
  EXPECT_EQ(client().api("auth.info", Json::object(), docs).status, 403);
}

TEST_F(OAuth, ApiKeysFromTheAdminEndpointWork) {
  // API keys are ol_api_ plus 38 characters, 45 in all. A read key identifies its user on
  // auth.info but gets a key-specific 403 on documents.create. An unknown key of the same shape
  // gets Invalid API key.
  const Reply key = admin("api-keys", {{"user", "bruno@example.com"}, {"scope", "read"}});
  ASSERT_EQ(key.status, 200) << key.body;
  const std::string value = key.json()["value"];
  EXPECT_EQ(value.rfind("ol_api_", 0), 0u);
  EXPECT_EQ(value.size(), 7u + 38u);
  EXPECT_EQ(client().api("auth.info", Json::object(), value).json()["data"]["user"]["id"], kBruno);
  const Reply denied = client().api("documents.create", {{"title", "x"}}, value);
  EXPECT_EQ(denied.status, 403);
  EXPECT_EQ(denied.json()["message"], "API key does not have access to this resource");
  EXPECT_EQ(client().api("auth.info", Json::object(), "ol_api_" + std::string(38, 'x')).json()["message"],
            "Invalid API key");
}

class ShortTokens : public OAuth {
 protected:
  // Overriding options() changes how this fixture's server starts: access tokens last 2 seconds,
  // and auto_approve is set. authorize then redirects at once with a code, where the OAuth tests
  // above get the consent page.
  Options options() override {
    Options o = TestServer::memory_options();
    o.token_lifetime_s = 2;
    o.auto_approve = "carla@example.org";
    return o;
  }
};

TEST_F(ShortTokens, AutoApproveAndConfiguredLifetime) {
  const Pkce pkce = make_pkce();
  const Reply redirect = server().authorize({{"code_challenge", pkce.challenge}, {"code_challenge_method", "S256"}});
  ASSERT_EQ(redirect.status, 302) << redirect.body;
  const std::string location = redirect.header("location");
  // The Location header must start with kRedirectUri followed directly by ?code=ol_ac_. The tokens
  // are expected to belong to kCarla.
  EXPECT_EQ(location.rfind(kRedirectUri + "?code=ol_ac_", 0), 0u) << location;
  const Reply tokens = server().exchange_code(query_param(location, "code"), pkce.verifier);
  ASSERT_EQ(tokens.status, 200) << tokens.body;
  // expires_in reflects token_lifetime_s from the options rather than 3600.
  EXPECT_EQ(tokens.json()["expires_in"], 2);
  const Reply me = client().api("auth.info", Json::object(), tokens.json()["access_token"]);
  EXPECT_EQ(me.json()["data"]["user"]["id"], kCarla);
}

}  // namespace
}  // namespace devserver::testing
