// application/x-www-form-urlencoded: encoding for the OAuth forms and the authorisation URL,
// decoding for the query of the sign-in redirect.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Space becomes "+"; every byte other than letters, digits and "*-._" is percent-encoded.
std::string form_encode(std::string_view text);

// "name=value" pairs joined with "&", in the given order.
std::string form_encode(const FormPairs& pairs);

// Splits on "&", then on the first "="; "+" means space; percent escapes are decoded and
// malformed ones kept as they are; the decoded bytes are read as UTF-8, invalid ones replaced.
FormPairs form_decode(std::string_view query);

}  // namespace tarn
