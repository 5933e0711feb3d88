// The request routes of the local web server: the route texts are looked for anywhere in the target, in a
// fixed order, and the first found decides (a target with none of them gets an empty 200).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "browse/web/HttpListener.h"
#include "browse/web/HttpReply.h"
#include "browse/web/RouteIds.h"

class CWebServer;
class CImgBlock;

// `target` is the admitted target (without the secret); `body` is empty when none was sent. The reply, or
// nothing when a route that reads UI-owned objects answers through `later`.
std::optional<HttpReply> HandleRequest(CWebServer& server, std::string_view target, std::string_view body,
                                       const HttpResponder& later);

// JPEG quality 90 into memory; nothing when encoding fails.
std::optional<std::string> EncodeThumbnail(CImgBlock* block);
// An encoded thumbnail as an "image/jpeg" reply that shares its bytes; 404 without one.
HttpReply ThumbnailReply(std::shared_ptr<const std::string> jpeg);
