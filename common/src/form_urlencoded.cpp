#include "form_urlencoded.h"

#include <boost/url/encode.hpp>
#include <boost/url/grammar/alnum_chars.hpp>
#include <boost/url/grammar/hexdig_chars.hpp>
#include <boost/url/grammar/lut_chars.hpp>
#include <boost/url/params_view.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/rfc/pchars.hpp>

namespace tarn::form_urlencoded {
namespace {

namespace urls = boost::urls;

constexpr auto form_chars = urls::grammar::alnum_chars + urls::grammar::lut_chars("*-._");
// What a query may hold as it is (RFC 3986). "%" is not among them: Boost.URL's encoders require
// it reserved, so the escapes of a query are kept by as_query below.
constexpr auto query_chars = urls::pchars + '/' + '?';

bool starts_escape(std::string_view text, size_t at) {
  return at + 2 < text.size() && urls::grammar::hexdig_chars(text[at + 1]) &&
         urls::grammar::hexdig_chars(text[at + 2]);
}

// Browsers and form readers take a "%" that starts no escape as itself; Boost.URL reads only
// well-formed escapes, so such a "%" becomes "%25", which decodes back to the same byte.
std::string escape_stray_percent(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && !starts_escape(text, i)) {
      escaped += "%25";
    } else {
      escaped += text[i];
    }
  }
  return escaped;
}

// The text as a query Boost.URL can split: an escape stays as it is, and every other byte a query
// may not hold as it is (a space, "|", UTF-8, a "%" that starts no escape) is escaped, so that it
// decodes back to itself.
std::string as_query(std::string_view text) {
  std::string query;
  query.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (query_chars(text[i]) || (text[i] == '%' && starts_escape(text, i))) {
      query += text[i];
    } else {
      query += urls::encode(text.substr(i, 1), query_chars);
    }
  }
  return query;
}

}  // namespace

std::string encode(std::string_view text) {
  return urls::encode(text, form_chars, urls::encoding_opts(/*space_as_plus=*/true));
}

std::string decode_component(std::string_view text, bool plus_is_space) {
  std::string escaped = escape_stray_percent(text);
  return urls::make_pct_string_view(escaped).value().decode(urls::encoding_opts(plus_is_space));
}

Pairs decode(std::string_view text) {
  std::string escaped = as_query(text);
  Pairs pairs;
  for (const urls::param& param : urls::params_view(escaped, urls::encoding_opts(true))) {
    if (param.key.empty() && !param.has_value) continue;  // an empty piece: "a&&b", "a&"
    pairs.emplace_back(param.key, param.value);
  }
  return pairs;
}

}  // namespace tarn::form_urlencoded
