// Who may use the local web server: only the pages it served itself. A request must name the server as its
// Host (no other site's page or rebinding DNS name), bring no Origin but the server's own, and carry the
// run's secret as its first path segment (which no other local process or page can guess).
#pragma once

#include <optional>
#include <string_view>

#include "browse/web/HttpRequest.h"

// The target to route, without its leading "/<secret>"; nothing when the request is refused.
std::optional<std::string_view> AdmitRequest(const HttpRequestHead& head, std::string_view hostName,
                                             std::string_view secret);
