/*
 * Maps a request target to its action and reply. HandleRequest walks the route table; some routes
 * only post a message to the server's target window and reply 200, others return a page, a
 * thumbnail, a library file or the configuration script. Thumbnail routes pass the responder on to
 * the server and return whatever it gives, an empty result included. EncodeThumbnail and
 * ThumbnailReply make the picture replies from a block and from finished JPEG bytes.
 */
#include "browse/web/WebRoutes.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "browse/web/RouteIds.h"
#include "browse/web/WebMessages.h"
#include "browse/web/WebServer.h"
#include "core/services/MemStream.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/ImgBlock.h"
#include "platform/base/ResourceFormats.h"

namespace {

// A new value needs a row in kRoutes and a case in HandleRequest; without the case its targets
// would just get the 200 after the switch.
enum class Route {
    ClickMarker,
    UpdatePlacemark,
    PostAddress,
    OpenMap,
    ViewThumb,
    OpenMedia,
    TagPage,
    ViewPage,
    Thumb,
    MapLibrary,
    MapConfig
};

// The table's size must equal its number of rows: a row left out would have an empty text, which
// is found in every target.
struct RouteText {
    std::string_view text;
    Route route;
};

// Order matters: the first text found anywhere in the target wins.
constexpr std::array<RouteText, 11> kRoutes{{{"/clickmarker", Route::ClickMarker},
                                             {"/updateplacemark", Route::UpdatePlacemark},
                                             {"/postaddress", Route::PostAddress},
                                             {"/openmap", Route::OpenMap},
                                             {"/getviewthumb", Route::ViewThumb},
                                             {"/openviewmedia", Route::OpenMedia},
                                             {"/getgeotaghtml", Route::TagPage},
                                             {"/getgeoviewhtml", Route::ViewPage},
                                             {"/thumb", Route::Thumb},
                                             {"/maplib/", Route::MapLibrary},
                                             {"/mapconfig.js", Route::MapConfig}}};

// Replies with the shared page text without copying it here. When the page is missing, the target
// window is told as well, since the 404 reaches only the browser side.
HttpReply ServePage(CWebServer& server, int kind) {
    std::shared_ptr<const std::string> page = server.SharedPage(kind);
    if (!page) {
        server.PostToTarget(WM_MAP_FAILED, 0);
        return MakeStockReply(404);
    }
    return MakeSharedContentReply(std::move(page), "text/html");
}

void PostAddress(CWebServer& server, std::string_view body) {
    // The page sends UTF-8; the text ends at a zero as a C string would.
    const std::string_view text = body.substr(0, body.find('\0'));
    // An empty or malformed address is dropped, and the request still gets its 200.
    if (!text.empty() && platform::resources::IsValidUtf8(text)) {
        server.PostAddressToTarget(std::string(text));
    }
}

}  // namespace

// Encodes at quality 90 into a memory stream and copies out the bytes written. Nothing is returned
// for a null block, sizes that are not positive, a failed write or an empty result.
std::optional<std::string> EncodeThumbnail(CImgBlock* block) {
    if (!block || block->height <= 0 || block->stride <= 0) {
        return std::nullopt;
    }
    // Computed in 64 bits so that the product cannot overflow before it is compared with the int
    // limit. A stride of 300 and a height of 100 give 31024 bytes.
    const std::int64_t capacity = std::int64_t(block->stride) * block->height + 1024;
    if (capacity > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    CMemStream stream(nullptr, static_cast<int>(capacity));
    if (!WriteBlockAsJpeg(block, nullptr, 90, &stream) || stream.Tell() <= 0) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()),
                       static_cast<std::size_t>(stream.Tell()));
}

HttpReply ThumbnailReply(std::shared_ptr<const std::string> jpeg) {
    return jpeg ? MakeSharedContentReply(std::move(jpeg), "image/jpeg") : MakeStockReply(404);
}

// The target comes without the secret segment. Since a route's text may stand anywhere in it,
// "/clickmarker?/thumb5" is a marker click, because that row comes before "/thumb".
std::optional<HttpReply> HandleRequest(CWebServer& server, std::string_view target, std::string_view body,
                                       const HttpResponder& later) {
    if (target.empty()) {
        return MakeStockReply(400);
    }
    for (const RouteText& candidate : kRoutes) {
        if (target.find(candidate.text) == std::string_view::npos) {
            continue;
        }
        switch (candidate.route) {
            case Route::ClickMarker:
                // A click without a valid id posts nothing, yet is answered with 200 like the
                // others.
                if (const auto id = ClickedPlaceId(target)) {
                    server.PostToTarget(WM_MAP_MARKER_CLICKED, static_cast<WPARAM>(*id));
                }
                break;
            case Route::UpdatePlacemark:
                server.PostToTarget(WM_MAP_BOUNDS_CHANGED, 0);
                break;
            case Route::PostAddress:
                PostAddress(server, body);
                break;
            case Route::OpenMap:
                server.PostToTarget(WM_MAP_READY, 0);
                break;
            case Route::ViewThumb:
                return server.AnswerFocusedMediaThumbnail(later);
            case Route::OpenMedia:
                server.PostToTarget(WM_MAP_OPEN_MEDIA, 0);
                break;
            case Route::TagPage:
                return ServePage(server, CWebServer::kTaggingPage);
            case Route::ViewPage:
                return ServePage(server, CWebServer::kViewPage);
            case Route::Thumb: {
                // The table finds "/thumb" anywhere, but the id is read only from a target that
                // starts with it, so "/x/thumb5" ends in a 404.
                const auto id = ThumbPlaceId(target);
                if (!id) {
                    return MakeStockReply(404);
                }
                return server.AnswerPlaceMarkerThumbnail(*id, later);
            }
            case Route::MapLibrary: {
                // Only as the first segment: the file name is what follows it.
                constexpr std::string_view kFolder = "/maplib/";
                // "/maplib/a.js" asks for "a.js", while "/x/maplib/a.js" matches the table and is
                // turned down here.
                if (target.substr(0, kFolder.size()) != kFolder) {
                    return MakeStockReply(404);
                }
                std::optional<HttpReply> file = server.MapLibraryFile(target.substr(kFolder.size()));
                return file ? std::move(*file) : MakeStockReply(404);
            }
            case Route::MapConfig:
                return MakeContentReply(server.MapConfig(), "text/javascript");
        }
        // Reached by the routes that break out of the switch; whether the message was posted does
        // not change the reply.
        return MakeStockReply(200);
    }
    // A target that matches no route also gets 200, not 404.
    return MakeStockReply(200);
}
