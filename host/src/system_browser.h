// The desktop's browser: the commands of the BROWSER environment variable when it is set (the Unix
// convention: a colon-separated list, "%s" standing for the address), else the default handler
// of the desktop (GIO).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "url_opener.h"

namespace tarn {

// Opens http, https and mailto addresses only; any other is refused with "Indirizzo non consentito.".
class SystemBrowser final : public UrlOpener {
 public:
  Result<Unit> open(const std::string& url) override;
};

// The argument vectors to try in turn for BROWSER's value; the address is always one whole
// argument and never passes through a shell.
std::vector<std::vector<std::string>> browser_commands(const std::string& browser_variable,
                                                       const std::string& url);

}  // namespace tarn
