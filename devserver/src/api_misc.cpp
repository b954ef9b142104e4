// auth.info and users.list.
#include "api_error.hpp"
#include "api_router.hpp"
#include "app.hpp"
#include "text_case.hpp"

#include <algorithm>

namespace devserver {

namespace {

HttpResponse auth_info(ApiCall& call) {
  const Identity& who = *call.identity;
  const Presenter present = call.presenter();
  Access& access = call.access();
  // "availableTeams" always holds just the caller's team, and "groups" and "groupUsers" are always
  // empty.
  Json data = {{"user", present.user(who.user, true)},
               {"team", present.team(who.team)},
               {"groups", Json::array()},
               {"groupUsers", Json::array()},
               {"availableTeams",
                Json::array({{{"id", who.team.id},
                              {"name", who.team.name},
                              {"avatarUrl", nullptr},
                              {"url", call.app.base_url()},
                              {"isSignedIn", true}}})}};
  // Two policies: one for the team (what the caller may do in the workspace) and one for the
  // caller's own user record.
  Json policies = Json::array(
      {{{"id", who.team.id},
        {"abilities",
         {{"read", true},
          {"createCollection", access.can_create_collection()},
          {"createDocument", access.can_create_draft()},
          {"update", who.user.is_admin()},
          {"readUsers", !who.user.is_guest()}}}},
       {{"id", who.user.id}, {"abilities", {{"read", true}, {"update", true}, {"delete", who.user.is_admin()}}}}});
  return api_ok(std::move(data), std::move(policies));
}

HttpResponse users_list(ApiCall& call) {
  const User& me = call.user();
  // Guests cannot list users at all.
  if (me.is_guest()) throw authorization_error();
  const Params& p = call.params;
  const Pagination page = call.pagination();
  const auto query = p.string("query");
  const auto filter = p.one_of("filter", {"invited", "viewers", "admins", "members", "active", "all", "suspended"});
  const auto role = p.one_of("role", {"admin", "member", "viewer", "guest"});
  const auto sort = p.one_of("sort", {"createdAt", "updatedAt", "name", "email", "lastActiveAt", "role"})
                        .value_or("createdAt");
  // Anything other than exactly "ASC" sorts descending, so "asc" gives DESC.
  const std::string direction = p.string("direction").value_or("DESC") == "ASC" ? "ASC" : "DESC";
  std::vector<std::string> ids;
  std::vector<std::string> emails;
  // Both lists are lowercased for case-insensitive matching. A non-string item is a 400 naming the
  // key and the JSON type received.
  for (const char* key : {"ids", "emails"}) {
    const Json* list = p.array(key);
    if (!list) continue;
    for (const Json& item : *list) {
      if (!item.is_string()) throw validation_error(std::string(key) + ": Expected string, received " + json_type_name(item));
      (std::string(key) == "ids" ? ids : emails).push_back(lower(item.get<std::string>()));
    }
  }

  std::vector<User> users;
  for (User& u : call.app.store().team_users(me.team_id)) {
    const bool show_suspended = me.is_admin() && (filter == "suspended" || filter == "all");
    if (u.suspended && !show_suspended) continue;
    if (filter == "suspended" && !u.suspended) continue;
    if (filter == "admins" && !u.is_admin()) continue;
    if (filter == "members" && u.role != "member") continue;
    if (filter == "viewers" && !u.is_viewer()) continue;
    if (filter == "invited" && u.last_active_at) continue;
    if (role && u.role != *role) continue;
    if (query && !contains_ignoring_case(u.name, *query) && !contains_ignoring_case(u.email, *query)) continue;
    // The stored id and email are lowercased too, so the comparison ignores case on both sides.
    if (!ids.empty() && std::find(ids.begin(), ids.end(), lower(u.id)) == ids.end()) continue;
    if (!emails.empty() && std::find(emails.begin(), emails.end(), lower(u.email)) == emails.end()) continue;
    users.push_back(std::move(u));
  }
  // Every sort key is a string, so timestamps compare as text. A missing lastActiveAt becomes "",
  // which sorts before any set value when ascending.
  auto key = [&](const User& u) -> std::string {
    if (sort == "name") return lower(u.name);
    if (sort == "email") return lower(u.email);
    if (sort == "updatedAt") return u.updated_at;
    if (sort == "lastActiveAt") return u.last_active_at.value_or("");
    if (sort == "role") return u.role;
    return u.created_at;
  };
  // stable_sort keeps the store's order among users with equal keys.
  std::stable_sort(users.begin(), users.end(), [&](const User& a, const User& b) {
    return direction == "ASC" ? key(a) < key(b) : key(b) < key(a);
  });

  const Presenter present = call.presenter();
  Json data = Json::array();
  Json policies = Json::array();
  for (const User& u : page.slice(users)) {
    data.push_back(present.user(u));
    // A user may update their own record; admins may update anyone's.
    policies.push_back({{"id", u.id}, {"abilities", {{"read", true}, {"update", me.id == u.id || me.is_admin()}}}});
  }
  return api_ok(std::move(data), std::move(policies),
                page.json(call.method, static_cast<std::int64_t>(users.size())));
}

}  // namespace

void add_auth_and_user_routes(RouteTable& routes) {
  routes["auth.info"] = {auth_info};
  routes["users.list"] = {users_list};
}

}  // namespace devserver
