/*
 * Runs one shared HTTP server on the loopback address for the map pages, their thumbnails and
 * their messages to a target window. Start binds a port and fills in the host text before the I/O
 * threads begin; each request then passes AdmitRequest in Serve and goes on to HandleRequest. A
 * thumbnail that is not already kept is read on the UI thread through uiCall, then encoded and
 * sent from I/O threads. The member `lock` guards the target windows, pages, map settings and
 * thumbnail source.
 */
#include "browse/web/WebServer.h"

#include <algorithm>
#include <array>
#include <random>

#include "browse/web/UiThreadCall.h"
#include "browse/web/WebAccess.h"
#include "browse/web/WebMessages.h"
#include "browse/web/WebRoutes.h"
#include "media/image/ImgBlock.h"
#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Messaging.h"

namespace {

struct PageResource {
    const char* route;
    WORD type;
    WORD name;
};

// PageUrl and SharedPage index this with kind - 1, so the order has to follow kTaggingPage (1,
// first entry) and kViewPage (2, second entry).
constexpr std::array<PageResource, 2> kPages{
    {{"/getgeotaghtml", 1011, 1018}, {"/getgeoviewhtml", 1012, 1020}}};

std::string MakeSecret() {
    std::random_device device;
    constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    for (int i = 0; i < 32; ++i) {
        // Masking keeps the low four bits of a draw, which is one hex digit: a draw of 47 gives 15
        // and adds 'f'.
        secret += kHex[device() & 15];
    }
    return secret;
}

std::string LoadPage(const PageResource& page) {
    const HMODULE module = AfxGetResourceHandle();
    const HRSRC resource =
        module ? FindResourceA(module, MAKEINTRESOURCE(page.name), MAKEINTRESOURCE(page.type)) : nullptr;
    if (!resource) {
        return {};
    }
    // Resource memory belongs to the module and is not freed here. It need not end in a zero, so
    // the copy takes its length from SizeofResource.
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    const DWORD size = SizeofResource(module, resource);
    return data ? std::string(data, size) : std::string();
}

std::mutex instanceLock;
CWebServer* instance = nullptr;
int instanceUses = 0;

}  // namespace

CWebServer* CWebServer::Acquire() {
    std::lock_guard guard(instanceLock);
    if (!instance) {
        instance = new CWebServer;
    }
    ++instanceUses;
    return instance;
}

void CWebServer::Release() {
    CWebServer* gone = nullptr;
    {
        std::lock_guard guard(instanceLock);
        if (instanceUses > 0 && --instanceUses == 0) {
            // The pointer is cleared under the lock but deleted after it, since the destructor
            // runs Stop: callers of Instance() do not wait for the shutdown and already get null.
            gone = instance;
            instance = nullptr;
        }
    }
    delete gone;
}

// Adds no use, so the pointer holds only as long as some caller of Acquire has not yet released.
CWebServer* CWebServer::Instance() {
    std::lock_guard guard(instanceLock);
    return instance;
}

CWebServer::CWebServer() : secret(MakeSecret()) {}

CWebServer::~CWebServer() {
    Stop();
}

int CWebServer::Start(int) {
    if (listener || stopped) {
        return 1;
    }
    uiCall = std::make_unique<UiThreadCall>();
    // The handler captures `this` and runs on I/O threads, so the listener must be gone before the
    // members it reaches; the destructor ensures this through Stop.
    listener = std::make_unique<HttpListener>(
        HttpListener::DeferringHandler(
            [this](const HttpRequestHead& head, std::string_view body, const HttpResponder& later) {
                return Serve(head, body, later);
            }),
        limits);
    port = listener->Listen(preferredPort);
    if (port == 0) {
        listener.reset();
        stopped = true;  // as a failed first start: the pages never load
        return 1;
    }
    servedHost = HostName();  // before the I/O threads start, which read it
    listener->Serve();
    return 1;
}

int CWebServer::Stop() {
    if (!listener) {
        return 0;
    }
    // The listener ends before uiCall goes, because a request still being handled may call
    // uiCall->Post.
    listener->Stop();
    listener.reset();
    uiCall.reset();
    port = 0;
    stopped = true;
    return 1;
}

std::string CWebServer::HostName() const {
    return "127.0.0.1:" + std::to_string(port);
}

std::string CWebServer::PageUrl(int kind) const {
    if (kind != kTaggingPage && kind != kViewPage) {
        return {};
    }
    return "http://" + HostName() + "/" + secret + kPages[kind - 1].route;
}

// Only one earlier window is remembered. After A and then B are set, a restore brings back A and a
// second restore does nothing, as targetSet is false; setting C on top of B would forget A.
HWND CWebServer::SetTargetWindow(HWND window) {
    std::lock_guard guard(lock);
    const HWND old = currentTarget;
    previousTarget = currentTarget;
    currentTarget = window;
    targetSet = true;
    return old;
}

void CWebServer::RestoreTargetWindow() {
    std::lock_guard guard(lock);
    if (targetSet) {
        currentTarget = previousTarget;
        targetSet = false;
    }
}

BOOL CWebServer::PostToTarget(UINT message, WPARAM wParam) {
    // The lock spans both the check and the post, so the target cannot be switched in between;
    // PostMessageA queues the message without waiting for the window's thread.
    std::lock_guard guard(lock);
    if (!currentTarget || !IsWindow(currentTarget)) {
        return FALSE;
    }
    return PostMessageA(currentTarget, message, wParam, 0);
}

BOOL CWebServer::PostAddressToTarget(std::string address) {
    std::lock_guard guard(lock);
    if (!currentTarget || !IsWindow(currentTarget)) {
        return FALSE;
    }
    return platform::ui::PostOwned(currentTarget, WM_MAP_ADDRESS, 0,
                                   std::make_unique<std::string>(std::move(address)));
}

std::string_view CWebServer::GetPage(int kind) {
    // A page once loaded stays as long as the server.
    const std::shared_ptr<const std::string> page = SharedPage(kind);
    return page ? std::string_view(*page) : std::string_view();
}

std::shared_ptr<const std::string> CWebServer::SharedPage(int kind) {
    if (kind != kTaggingPage && kind != kViewPage) {
        return nullptr;
    }
    std::lock_guard guard(lock);
    std::shared_ptr<const std::string>& page = pages[kind - 1];
    // Loading under the lock makes simultaneous first requests share one copy. A failed load
    // leaves the slot null, so the next call tries again.
    if (!page) {
        if (std::string loaded = LoadPage(kPages[kind - 1]); !loaded.empty()) {
            page = std::make_shared<const std::string>(std::move(loaded));
        }
    }
    return page;
}

void CWebServer::SetMapProviders(MapProviders newProviders) {
    std::lock_guard guard(lock);
    providers = std::move(newProviders);
}

std::string CWebServer::MapConfig() {
    std::lock_guard guard(lock);
    return MapConfigScript(providers);
}

void CWebServer::SetMapLibraryFolder(std::string folder) {
    std::lock_guard guard(lock);
    mapLibraryFolder = std::move(folder);
}

std::optional<HttpReply> CWebServer::MapLibraryFile(std::string_view name) {
    std::string folder;
    {
        std::lock_guard guard(lock);
        folder = mapLibraryFolder;
    }
    return ServeMapLibraryFile(folder, name);
}

void CWebServer::SetThumbnailSource(WebThumbnailSource source) {
    std::lock_guard guard(lock);
    thumbnails = std::move(source);
    // Forgetting comes after the swap: the other way round, a read could start under the new
    // generation, still use the old source and have its picture kept.
    replies.Forget();
}

namespace {

// The JPEG of one read for every request that shares it, encoded by the first of their I/O threads to need
// it, and kept for later requests under the generation the read began in.
class SharedJpeg {
  public:
    SharedJpeg(ThumbnailJpegs& jpegs, ThumbnailReplies& replies, ThumbnailReplies::Key key,
               std::uint64_t generation, std::shared_ptr<CImgBlock> block)
        : jpegs(jpegs), replies(replies), key(key), generation(generation), block(std::move(block)) {}
    ThumbnailReplies::Jpeg Get() {
        // Threads arriving during the encoding wait in call_once and then share the result. An
        // encoding that yields nothing leaves jpeg null, which also goes to Keep, and no other
        // request of this group tries again.
        std::call_once(once, [this] {
            if (std::optional<std::string> encoded = jpegs.Encode(block.get())) {
                jpeg = std::make_shared<const std::string>(std::move(*encoded));
            }
            replies.Keep(key, generation, jpeg);
        });
        return jpeg;
    }

  private:
    ThumbnailJpegs& jpegs;
    ThumbnailReplies& replies;
    const ThumbnailReplies::Key key;
    const std::uint64_t generation;
    const std::shared_ptr<CImgBlock> block;
    std::once_flag once;
    ThumbnailReplies::Jpeg jpeg;
};

void AnswerAll(const std::vector<HttpResponder>& requests, int status) {
    for (const HttpResponder& request : requests) {
        request.Answer([status] { return MakeStockReply(status); });
    }
}

}  // namespace

std::optional<HttpReply> CWebServer::AnswerFromUi(const PendingThumbnailReads::Key& key,
                                                  std::function<std::unique_ptr<CImgBlock>()> read,
                                                  const HttpResponder& later) {
    if (std::optional<ThumbnailReplies::Jpeg> kept = replies.Find(key)) {
        return ThumbnailReply(std::move(*kept));
    }
    if (!pendingReads.Join(key, later)) {
        return std::nullopt;  // the read on its way answers this request too
    }
    // The answers are made on I/O threads, which end before this server does.
    const auto work = [this, key, read = std::move(read)] {
        // Taking the requests closes the group: a request for this key that arrives from here on
        // no longer joins this read.
        const std::vector<HttpResponder> requests = pendingReads.Take(key);
        if (std::none_of(requests.begin(), requests.end(),
                         [](const HttpResponder& r) { return r.Wanted(); })) {
            return;  // timed out or their clients left while the UI thread was busy
        }
        // Taken before the read: a change the UI side reports from now on keeps this answer from being kept.
        const std::uint64_t generation = replies.Generation();
        std::shared_ptr<CImgBlock> block;
        try {
            block = read();
        } catch (...) {
            return AnswerAll(requests, 500);
        }
        const auto jpeg =
            std::make_shared<SharedJpeg>(thumbnailJpegs, replies, key, generation, std::move(block));
        for (const HttpResponder& request : requests) {
            request.Answer([jpeg] { return ThumbnailReply(jpeg->Get()); });
        }
    };
    if (!uiCall || !uiCall->Post(work)) {
        // Taking the group here also clears the key; otherwise later requests would join a read
        // that never runs.
        AnswerAll(pendingReads.Take(key), 503);
    }
    return std::nullopt;
}

std::optional<HttpReply> CWebServer::AnswerFocusedMediaThumbnail(const HttpResponder& later) {
    return AnswerFromUi(
        {0, 0},
        [this]() -> std::unique_ptr<CImgBlock> {
            std::function<std::unique_ptr<CImgBlock>()> source;
            {
                // The function is copied under the lock and called outside it, so a slow read does
                // not hold up page requests or posts to the target.
                std::lock_guard guard(lock);
                source = thumbnails.focusedMedia;
            }
            return source ? source() : nullptr;
        },
        later);
}

std::optional<HttpReply> CWebServer::AnswerPlaceMarkerThumbnail(std::int64_t placeId,
                                                                const HttpResponder& later) {
    // The leading 1 keeps place markers apart from the focused media: place 0 has the key {1, 0},
    // not {0, 0}.
    return AnswerFromUi(
        {1, placeId},
        [this, placeId]() -> std::unique_ptr<CImgBlock> {
            std::function<std::unique_ptr<CImgBlock>(std::int64_t)> source;
            {
                std::lock_guard guard(lock);
                source = thumbnails.placeMarker;
            }
            return source ? source(placeId) : nullptr;
        },
        later);
}

void CWebServer::SetLimits(HttpListenerLimits newLimits, std::chrono::milliseconds uiCallLimit) {
    limits = newLimits;
    limits.answerLimit = uiCallLimit;
}

std::optional<HttpReply> CWebServer::Serve(const HttpRequestHead& head, std::string_view body,
                                           const HttpResponder& later) {
    // Refusal comes before the body or route is looked at; servedHost and secret do not change
    // while the I/O threads run, so they are read without a lock.
    const std::optional<std::string_view> target = AdmitRequest(head, servedHost, secret);
    if (!target) {
        return MakeStockReply(403);
    }
    return HandleRequest(*this, *target, body, later);
}
