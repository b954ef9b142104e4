// OAuth / API key scopes as Outline reads them: global levels ("read", "write", "create"),
// namespaced levels ("documents:read") and route scopes ("/api/documents.info", "/api/*.list").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace devserver::scopes {

std::vector<std::string> split(std::string_view scope);
bool is_valid_item(std::string_view item);
// Every item valid, and none of the catch-alls an OAuth client may not ask for.
bool valid_for_oauth(std::string_view scope);
// May a credential holding `granted` call the API method `method` ("documents.info")?
bool can_access(const std::vector<std::string>& granted, std::string_view method);

}  // namespace devserver::scopes
