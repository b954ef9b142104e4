// Identifier formats shared by the whole server: UUIDs, Outline's 10-character url ids, slugs,
// and the "<slug>-<urlId>" form that document and collection lookups accept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devserver::ids {

bool is_uuid(std::string_view text);
std::string new_url_id();  // 10 random letters and digits
// Lower-case words of a title joined by hyphens; "untitled" when nothing is left.
std::string slugify(std::string_view title);
// The urlId inside "slug-urlId" or a bare urlId; nullopt when `text` is neither.
std::optional<std::string> url_id_of(std::string_view text);

// Fractional ordering keys (compared bytewise): the key just after `last` ("a0" after nothing).
std::string index_after(std::string_view last);

}  // namespace devserver::ids
