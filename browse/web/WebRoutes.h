// The request routes of the local web server: the route texts are looked for anywhere in the target, in a
// fixed order, and the first found decides (a target with none of them gets an empty 200).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browse/web/HttpReply.h"

class CWebServer;
class CImgBlock;

// `target` is the admitted target (without the secret); `body` is empty when none was sent.
HttpReply HandleRequest(CWebServer& server, std::string_view target, std::string_view body);

// The place id of a marker click: the decimal number after the last "?" (leading blanks skipped, up to the
// first non-digit); nothing unless it is above 0 and fits 64 bits.
std::optional<std::int64_t> ClickedPlaceId(std::string_view target);
// The place id of "/thumb<digits>", optionally followed by a query; nothing for any other target.
std::optional<std::int64_t> ThumbPlaceId(std::string_view target);
// JPEG quality 90 into memory; nothing when encoding fails.
std::optional<std::string> EncodeThumbnail(CImgBlock* block);
