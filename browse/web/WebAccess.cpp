/*
 * Checks host, origin and secret in turn, and returns the target with its slash kept: with the
 * secret "abc", "/abc/thumb5" becomes "/thumb5".
 */
#include "browse/web/WebAccess.h"

#include <string>

std::optional<std::string_view> AdmitRequest(const HttpRequestHead& head, std::string_view hostName,
                                             std::string_view secret) {
    if (secret.empty() || head.host != hostName) {
        return std::nullopt;
    }
    constexpr std::string_view kScheme = "http://";
    const std::string_view origin = head.origin;
    if (head.hasOrigin &&
        (origin.substr(0, kScheme.size()) != kScheme || origin.substr(kScheme.size()) != hostName)) {
        return std::nullopt;
    }
    std::string_view target = head.target;
    // The length test comes first, so that the index after the secret exists.
    if (target.size() <= secret.size() + 1 || target[0] != '/' || target.substr(1, secret.size()) != secret ||
        target[secret.size() + 1] != '/') {
        return std::nullopt;
    }
    target.remove_prefix(secret.size() + 1);
    return target;
}
