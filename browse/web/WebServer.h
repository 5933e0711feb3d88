// The local web server of the map pages: serves the two map pages of the language module and the marker
// pictures, and turns the pages' script calls into messages to its target window (the map pane on top).
// It listens on 127.0.0.1 only, preferring port 7510 and taking a free one when that is in use, and answers
// only requests that name it as Host, come from no other origin, and carry this run's secret as the first
// path segment; the page URLs it gives out carry it, and the pages' relative requests inherit it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "browse/web/HttpListener.h"
#include "browse/web/MapAssets.h"
#include "browse/web/PendingThumbnailReads.h"
#include "browse/web/ThumbnailJpegs.h"
#include "browse/web/ThumbnailReplies.h"
#include "platform/base/Types.h"

class CImgBlock;
class UiThreadCall;

// What the thumbnail routes read of UI-owned objects; both run on the UI thread and may return null.
struct WebThumbnailSource {
    // The 220-pixel thumbnail of the focused media of the current grid.
    std::function<std::unique_ptr<CImgBlock>()> focusedMedia;
    // The 32-pixel thumbnail of the first media of the earth pane's marker for the place.
    std::function<std::unique_ptr<CImgBlock>(std::int64_t placeId)> placeMarker;
};

class CWebServer {
  public:
    static constexpr unsigned short kPreferredPort = 7510;
    static constexpr int kTaggingPage = 1;  // "/getgeotaghtml": resource 1018 of type 1011
    static constexpr int kViewPage = 2;     // "/getgeoviewhtml": resource 1020 of type 1012

    // The process's server, made on first Acquire (not started) and deleted at the last Release.
    static CWebServer* Acquire();
    static void Release();
    static CWebServer* Instance();

    CWebServer();
    ~CWebServer();
    CWebServer(const CWebServer&) = delete;
    CWebServer& operator=(const CWebServer&) = delete;

    // On the UI thread. Starts listening unless it does; returns 1 in every case (Port() tells whether it
    // listens). Returns as soon as the socket listens: nothing waits for the I/O threads.
    int Start(int unused = 0);
    // Stops serving; 1 when it was serving, 0 otherwise. The server is not started again afterwards.
    int Stop();

    // The port bound (0 while not listening), the run's secret and the URL of map page 1 or 2.
    unsigned short Port() const { return port; }
    const std::string& Secret() const { return secret; }
    std::string PageUrl(int kind) const;
    std::string HostName() const;  // "127.0.0.1:<port>"

    // A stack of depth two: the pane that opens on top takes the target and gives it back when destroyed.
    HWND SetTargetWindow(HWND window);
    void RestoreTargetWindow();
    // Posts to a live target window with lParam 0; FALSE when there is none.
    BOOL PostToTarget(UINT message, WPARAM wParam);
    // Posts WM_MAP_ADDRESS with the text as its owned payload; FALSE (text freed) with no live target.
    BOOL PostAddressToTarget(std::string address);

    // Page 1 or 2 from the current resource module, loaded on first use; empty when missing.
    std::string_view GetPage(int kind);
    // The same page's bytes as the replies share them; null when missing.
    std::shared_ptr<const std::string> SharedPage(int kind);

    // Where tiles and addresses come from (the public services by default) and the map library's folder
    // (the program folder's maplib/ by default).
    void SetMapProviders(MapProviders providers);
    std::string MapConfig();
    void SetMapLibraryFolder(std::string folder);
    std::optional<HttpReply> MapLibraryFile(std::string_view name);

    // A new source drops the replies kept from the old one.
    void SetThumbnailSource(WebThumbnailSource source);
    // The reply kept from an earlier read when nothing the source reads has changed since (see
    // ForgetThumbnails); else nothing, and the thumbnail is read on the UI thread and answered through
    // `later` with its JPEG (404 when there is none), encoded once on an I/O thread; requests for the same
    // thumbnail that arrive before the read share it. The I/O threads serve other requests meanwhile, and a
    // UI thread that does not take the work within the hand-over limit gets the request a 503.
    std::optional<HttpReply> AnswerFocusedMediaThumbnail(const HttpResponder& later);
    std::optional<HttpReply> AnswerPlaceMarkerThumbnail(std::int64_t placeId, const HttpResponder& later);
    // What the thumbnail source reads may have changed (the focused medium, a thumbnail, the markers, the
    // library): the kept replies go and the next request reads again. Any thread; the UI side calls it
    // through ForgetServedThumbnails().
    void ForgetThumbnails() { replies.Forget(); }

    // For tests: limits of the connections and of the hand-over, set before Start.
    void SetLimits(HttpListenerLimits limits, std::chrono::milliseconds uiCallLimit);
    void SetPreferredPort(unsigned short preferred) { preferredPort = preferred; }
    // For tests: the thumbnail requests waiting for the UI thread.
    std::size_t WaitingThumbnailRequests() const { return pendingReads.Waiting(); }
    // For tests: the thumbnail replies kept.
    std::size_t KeptThumbnailReplies() const { return replies.Entries(); }

  private:
    std::optional<HttpReply> Serve(const HttpRequestHead& head, std::string_view body,
                                   const HttpResponder& later);
    std::optional<HttpReply> AnswerFromUi(const PendingThumbnailReads::Key& key,
                                          std::function<std::unique_ptr<CImgBlock>()> read,
                                          const HttpResponder& later);

    const std::string secret;
    unsigned short preferredPort = kPreferredPort;
    unsigned short port = 0;
    std::string servedHost;  // HostName() while serving
    bool stopped = false;
    HttpListenerLimits limits;  // answerLimit is the hand-over limit
    ThumbnailJpegs thumbnailJpegs;
    ThumbnailReplies replies;
    PendingThumbnailReads pendingReads;
    std::unique_ptr<UiThreadCall> uiCall;
    std::unique_ptr<HttpListener> listener;

    std::mutex lock;  // the target windows, the pages and the thumbnail source
    bool targetSet = false;
    HWND currentTarget = nullptr;
    HWND previousTarget = nullptr;
    std::shared_ptr<const std::string> pages[2];  // null until loaded
    WebThumbnailSource thumbnails;
    MapProviders providers = MapProviders::Configured();
    std::string mapLibraryFolder = DefaultMapLibraryFolder();
};
