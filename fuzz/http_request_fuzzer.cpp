// Feeds arbitrary bytes to the local web server's request handling as a connection sees them: the head end
// search, the head parser, the access check and the routes' id parsers, and checks what they promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browse/web/HttpRequest.h"
#include "browse/web/RouteIds.h"
#include "browse/web/WebAccess.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

constexpr std::string_view kHost = "127.0.0.1:7510";
constexpr std::string_view kSecret = "0123456789abcdef0123456789abcdef";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t headEnd = FindHeadEnd(bytes);
    Check(headEnd == std::string_view::npos || (headEnd >= 4 && headEnd <= size));
    const std::string_view head = headEnd == std::string_view::npos ? bytes : bytes.substr(0, headEnd);
    const HttpRequestHead parsed = ParseRequestHead(head);
    Check(parsed.target.size() <= head.size());
    Check(parsed.wellFormed || parsed.target.empty());
    if (const auto target = AdmitRequest(parsed, kHost, kSecret)) {
        Check(parsed.host == kHost);
        Check(!target->empty() && target->front() == '/');
        Check(target->size() + kSecret.size() + 1 == parsed.target.size());
    }
    if (const auto id = ClickedPlaceId(parsed.target)) Check(*id > 0);
    if (const auto id = ThumbPlaceId(parsed.target)) Check(*id > 0 && parsed.target.rfind("/thumb", 0) == 0);
    return 0;
}
