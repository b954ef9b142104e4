// application/x-www-form-urlencoded, over Boost.URL: the OAuth forms and redirect queries of the
// host, the request bodies and queries of the devserver.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn::form_urlencoded {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Space becomes "+"; every byte other than letters, digits and "*-._" becomes %XX (upper case).
std::string encode(std::string_view text);

// One name or value: "+" is a space when `plus_is_space`, escapes are decoded, and a "%" that
// starts no escape stands for itself. The bytes come back as they were sent (no UTF-8 check).
std::string decode_component(std::string_view text, bool plus_is_space = true);

// Splits on "&", skipping empty pieces, then on the first "=" of each piece (a piece without one
// is a name with an empty value), and decodes both sides as decode_component does.
Pairs decode(std::string_view text);

}  // namespace tarn::form_urlencoded
