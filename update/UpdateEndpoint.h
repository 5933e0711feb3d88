// Where the update service keeps the update object, and what the transfer trusts.
#pragma once

#include <string>

struct UpdateEndpoint {
    std::string url;     // the update object (the package); its signature is the object url + ".sig"
    std::string caFile;  // an extra CA bundle to trust instead of the system's (empty: the system's)
};

// The program's endpoint: [siteinfo] "UpdateUrl" and "UpdateCaFile" of the site settings, with a built-in
// address when missing.
UpdateEndpoint ProgramUpdateEndpoint();

// Only HTTPS addresses are fetched; the transfer refuses any other scheme, also after a redirect.
bool IsSecureUpdateUrl(const std::string& url);
