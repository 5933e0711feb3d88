// The local web server on a real socket: every route through curl, raw-socket cases, the access rules, the
// limits on bodies and slow clients, the port fallback and the hand-over of thumbnails to the UI thread.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

#include "browse/tests/web_test_util.h"
#include "browse/web/ServedThumbnails.h"
#include "media/image/ImgBlock.h"
#include "tests/support/TempDir.h"

namespace {

using webtest::CurlWhilePumping;
using webtest::Over11;
using webtest::PostedMessages;
using webtest::StockReplyBytes;
using webtest::WebServerThreads;

// Binary mode keeps line ends as they are, which matters because replies are compared byte for
// byte. A file that cannot be opened gives an empty string, so callers check the size before they
// compare.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stock replies are written with the HTTP/1.0 status line that raw 1.0 requests get back. Curl
// speaks 1.1, so its replies are compared with the same text passed through Over11.
const std::string kEmpty200 = StockReplyBytes("HTTP/1.0 200 OK", "");
const std::string k404 =
    StockReplyBytes("HTTP/1.0 404 Not Found",
                    "<html><head><title>Not Found</title></head><body><h1>404 Not Found</h1></body></html>");
const std::string k400 = StockReplyBytes(
    "HTTP/1.0 400 Bad Request",
    "<html><head><title>Bad Request</title></head><body><h1>400 Bad Request</h1></body></html>");
const std::string k503 = StockReplyBytes("HTTP/1.0 503 Service Unavailable",
                                         "<html><head><title>Service Unavailable</title></head><body><h1>503 "
                                         "Service Unavailable</h1></body></html>");
const std::string k403 =
    StockReplyBytes("HTTP/1.0 403 Forbidden",
                    "<html><head><title>Forbidden</title></head><body><h1>403 Forbidden</h1></body></html>");

// One request and the single message it should post. wParam is compared only when message is not
// 0.
struct RouteCase {
    const char* route;
    UINT message;  // 0: nothing posted
    WPARAM wParam;
};

TEST_F(WebServerThreads, ScriptCallRoutesPostTheirMessageAndAnswerEmpty200) {
    // The marker id 5000000001 is above 2^32 = 4294967296, so it arrives whole only if no step
    // narrows it to 32 bits. Ids 0 and -4 post nothing yet still get the empty 200.
    // "/clickmarker/openmap?9" contains two route names and must count as the marker click alone.
    const RouteCase cases[] = {
        {"/clickmarker?1?5000000001", WM_MAP_MARKER_CLICKED, 5000000001},
        {"/clickmarker?0", 0, 0},
        {"/clickmarker?-4", 0, 0},
        {"/updateplacemark", WM_MAP_BOUNDS_CHANGED, 0},
        {"/openmap", WM_MAP_READY, 0},
        {"/openviewmedia", WM_MAP_OPEN_MEDIA, 0},
        {"/clickmarker/openmap?9", WM_MAP_MARKER_CLICKED, 9},
        {"/favicon.ico", 0, 0},
        {"/postaddress", 0, 0},
    };
    for (const RouteCase& c : cases) {
        // The list is shared by all cases; without clearing it, a message from an earlier route
        // would be counted for the next one.
        PostedMessages().clear();
        EXPECT_EQ(Curl("'" + Url(c.route) + "'"), Over11(kEmpty200)) << c.route;
        if (c.message == 0) {
            EXPECT_TRUE(PostedMessages().empty()) << c.route;
        } else {
            ASSERT_EQ(PostedMessages().size(), 1u) << c.route;
            EXPECT_EQ(PostedMessages()[0].message, c.message) << c.route;
            EXPECT_EQ(PostedMessages()[0].wParam, c.wParam) << c.route;
        }
    }
}

TEST_F(WebServerThreads, PagesAreTheLanguageModuleBytes) {
    const std::string lang = VISTRELLE_SOURCE_DIR "/resources/lang/en/";
    for (const auto& [route, file] :
         {std::pair{"/getgeotaghtml", "geotag.html"}, {"/getgeoviewhtml", "geoview.html"}}) {
        // The expected page is read from the source tree while the server takes its copy from the
        // language module. Comparing whole replies also checks that Content-Length is the exact
        // byte count.
        const std::string page = ReadFile(lang + file);
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(Curl("'" + Url(route) + "'"),
                  "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) +
                      "\r\nContent-Type: text/html\r\n\r\n" + page);
    }
    // Url puts the server's address and secret in front of the route, so PageUrl has to carry the
    // secret too.
    EXPECT_EQ(server->PageUrl(CWebServer::kViewPage), Url("/getgeoviewhtml"));
    EXPECT_TRUE(PostedMessages().empty());
}

TEST_F(WebServerThreads, MissingPageIs404AndTellsThePane) {
    // Without a resource module the page cannot be found. The pane then gets WM_MAP_FAILED with 0,
    // while the map page's script errors arrive as the same message with 1.
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(Curl("'" + Url("/getgeoviewhtml") + "'"), Over11(k404));
    ASSERT_EQ(PostedMessages().size(), 1u);
    EXPECT_EQ(PostedMessages()[0].message, WM_MAP_FAILED);
    EXPECT_EQ(PostedMessages()[0].wParam, 0u);
}

TEST_F(WebServerThreads, AddressBodyReachesThePaneWholeAsUtf8) {
    // The letters with accents are written as their two UTF-8 bytes. A hex escape runs on over
    // every hex digit that follows it; here the "g" and the "r" end it. Take care when changing
    // the text: a letter from a to f in that place would be read into the escape.
    const std::string address = "Rue de l'\xC3\x89glise 3, Z\xC3\xBCrich";
    EXPECT_EQ(Curl("--data-binary " + test_support::Quote(address) + " '" + Url("/postaddress") + "'"),
              Over11(kEmpty200));
    ASSERT_EQ(PostedMessages().size(), 1u);
    EXPECT_EQ(PostedMessages()[0].message, WM_MAP_ADDRESS);
    EXPECT_EQ(PostedMessages()[0].address, address);

    PostedMessages().clear();
    // The bytes FF and FE never occur in UTF-8. The page still gets its empty 200; only the
    // message to the pane is dropped.
    EXPECT_EQ(Raw("POST " + Prefix() + "/postaddress HTTP/1.0", "Content-Length: 2\r\n", "\xff\xfe"),
              kEmpty200);
    EXPECT_TRUE(PostedMessages().empty()) << "not UTF-8";

    server->RestoreTargetWindow();  // no pane: the copy is freed by the server (ASan sees a leak otherwise)
    EXPECT_EQ(Curl("--data-binary abc '" + Url("/postaddress") + "'"), Over11(kEmpty200));
    EXPECT_TRUE(PostedMessages().empty());
}

TEST_F(WebServerThreads, RawHeadsFollowTheWireRules) {
    const std::string path = Prefix() + "/postaddress";
    // Only Content-Length sets the length, the body is not cut at blanks, extra bytes are dropped.
    EXPECT_EQ(Raw("POST " + path + " HTTP/1.0", "Content-Length: 12\r\nContent-Type: text/plain\r\n",
                  "Main Street 1 and more"),
              kEmpty200);
    ASSERT_EQ(PostedMessages().size(), 1u);
    // Of the 22 bytes sent, the first 12 are the body: "Main Street " with its trailing blank. The
    // other ten must not reach the pane.
    EXPECT_EQ(PostedMessages()[0].address, "Main Street ");
    PostedMessages().clear();
    // A lower-case header sets no length: routed without a body, nothing posted.
    EXPECT_EQ(Raw("POST " + path + " HTTP/1.0", "content-length: 3\r\n", "abc"), kEmpty200);
    EXPECT_TRUE(PostedMessages().empty());
    // No protocol version, or an empty request line: 400, nothing posted.
    EXPECT_EQ(Raw("GET " + Prefix() + "/openmap"), k400);
    EXPECT_EQ(webtest::RawExchange(server->Port(), "\r\n\r\n"), k400);
    // Posted messages are recorded only when they are dispatched. Dispatching before the check
    // makes sure that a message posted by mistake would be seen.
    webtest::DispatchQueued();
    EXPECT_TRUE(PostedMessages().empty());
    // A short body (the peer stops sending): handled with what arrived.
    const int fd = webtest::ConnectTo(server->Port());
    ASSERT_GE(fd, 0);
    // The head announces 40 bytes but only the five of "short" follow.
    const std::string head =
        "POST " + path + " HTTP/1.0\r\nHost: " + server->HostName() + "\r\nContent-Length: 40\r\n\r\nshort";
    ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    // Only the sending side is closed. The server sees the end of the body, while the reply can
    // still be read from the same socket.
    shutdown(fd, SHUT_WR);
    const std::string reply = webtest::ReadToClose(fd);
    close(fd);
    webtest::DispatchQueued();
    EXPECT_EQ(reply, kEmpty200);
    ASSERT_EQ(PostedMessages().size(), 1u);
    EXPECT_EQ(PostedMessages()[0].address, "short");
}

TEST_F(WebServerThreads, ForeignCallersAreRefusedAndPostNothing) {
    const std::string openmap = Prefix() + "/openmap";
    // Every case is a complete request sent as it stands, because Raw would add the right Host
    // header by itself. Each one breaks a single rule and is otherwise valid, so a 403 can be
    // traced to that rule.
    const std::string cases[] = {
        // no secret, a wrong one, the secret not as the first segment
        "GET /openmap HTTP/1.0\r\nHost: " + server->HostName() + "\r\n\r\n",
        "GET /0123456789abcdef0123456789abcdef/openmap HTTP/1.0\r\nHost: " + server->HostName() + "\r\n\r\n",
        "GET /x" + openmap + " HTTP/1.0\r\nHost: " + server->HostName() + "\r\n\r\n",
        // missing or foreign Host (a rebinding name)
        "GET " + openmap + " HTTP/1.0\r\n\r\n",
        "GET " + openmap + " HTTP/1.0\r\nHost: attacker.example:" + std::to_string(server->Port()) +
            "\r\n\r\n",
        // another site's page
        "POST " + Prefix() + "/postaddress HTTP/1.0\r\nHost: " + server->HostName() +
            "\r\nOrigin: http://attacker.example\r\nContent-Length: 3\r\n\r\nabc",
        "GET " + openmap + " HTTP/1.0\r\nHost: " + server->HostName() + "\r\nOrigin: null\r\n\r\n",
    };
    for (const std::string& request : cases) {
        EXPECT_EQ(webtest::RawExchange(server->Port(), request), k403) << request;
    }
    EXPECT_EQ(Curl("http://" + server->HostName() + "/getgeoviewhtml"), Over11(k403));
    // One dispatch after all the requests is enough: a message from any of them would show up in
    // the list now.
    webtest::DispatchQueued();
    EXPECT_TRUE(PostedMessages().empty());
    // The server's own origin is welcome.
    EXPECT_EQ(Raw("GET " + openmap + " HTTP/1.0", "Origin: http://" + server->HostName() + "\r\n"),
              kEmpty200);
    // The list was not cleared before the welcome request, so the count of one also shows that the
    // refused ones left nothing behind.
    EXPECT_EQ(PostedMessages().size(), 1u);
}

TEST_F(WebServerThreads, OversizeBodyIsRefusedUnread) {
    const std::string path = Prefix() + "/postaddress";
    // 65537 is one byte over the largest accepted body. Only three bytes are sent, so the 400 has
    // to come from the announced length; a server waiting for the rest would not answer this way.
    EXPECT_EQ(Raw("POST " + path + " HTTP/1.0", "Content-Length: 65537\r\n", "abc"), k400);
    // This length is 2^64, one more than an unsigned 64-bit number can hold. Arithmetic that
    // wrapped would read it as 0 and accept the request as one without a body.
    EXPECT_EQ(Raw("POST " + path + " HTTP/1.0", "Content-Length: 18446744073709551616\r\n", "abc"), k400);
    EXPECT_TRUE(PostedMessages().empty());
    // Exactly 65536 bytes are accepted and arrive whole, which pins the limit from below.
    const std::string largest(65536, 'a');
    EXPECT_EQ(Raw("POST " + path + " HTTP/1.0", "Content-Length: 65536\r\n", largest), kEmpty200);
    ASSERT_EQ(PostedMessages().size(), 1u);
    EXPECT_EQ(PostedMessages()[0].address.size(), 65536u);
}

TEST_F(WebServerThreads, SilentClientsDoNotStallOthersAndAreCutAtTheDeadline) {
    // More silent connections than I/O threads, each holding a half head or a half body.
    std::vector<int> silent;
    for (int i = 0; i < 6; ++i) {
        const int fd = webtest::ConnectTo(server->Port());
        ASSERT_GE(fd, 0);
        // Even numbers send a full head and two of 100 body bytes, odd ones stop in the middle of
        // the Host header. Three connections thus wait in each reading state.
        const std::string part = i % 2 ? "GET /x HTTP/1.0\r\nHo"
                                       : "POST " + Prefix() +
                                             "/postaddress HTTP/1.0\r\nHost: " + server->HostName() +
                                             "\r\nContent-Length: 100\r\n\r\nab";
        ASSERT_GT(write(fd, part.data(), part.size()), 0);
        silent.push_back(fd);
    }
    // This answer has to come while all six connections are still open and silent.
    EXPECT_EQ(Curl("'" + Url("/openmap") + "'"), Over11(kEmpty200));
    EXPECT_EQ(PostedMessages().size(), 1u);
    // The deadline (1.5 s here) closes them without a reply.
    for (const int fd : silent) {
        char byte;
        // read blocks until the server closes the connection and then returns 0, the end of the
        // stream. A reply of any kind would return 1 instead.
        EXPECT_EQ(read(fd, &byte, 1), 0);
        close(fd);
    }
    webtest::DispatchQueued();
    // The count still stands at the one "/openmap" message. A body cut off by the deadline is
    // thrown away, unlike a short body whose sender closed its side, which is delivered.
    EXPECT_EQ(PostedMessages().size(), 1u);
}

TEST_F(WebServerThreads, TakenPortFallsBackToAFreeOneAndUrlsFollow) {
    CWebServer second;
    // The first server holds this port, so the second cannot bind it and has to find another.
    second.SetPreferredPort(server->Port());
    ASSERT_EQ(second.Start(), 1);
    ASSERT_NE(second.Port(), 0);
    EXPECT_NE(second.Port(), server->Port());
    EXPECT_EQ(second.PageUrl(CWebServer::kTaggingPage),
              "http://127.0.0.1:" + std::to_string(second.Port()) + "/" + second.Secret() + "/getgeotaghtml");
    EXPECT_NE(second.Secret(), server->Secret());
    // The address is also fetched, which shows that the second server really listens on the port
    // it reports.
    EXPECT_EQ(test_support::CommandOutput("curl -s -o /dev/null -w '%{http_code}' " +
                                          second.PageUrl(CWebServer::kTaggingPage)),
              "200");
    EXPECT_EQ(second.Start(), 1);  // a second start changes nothing
    // Stop returns 1 when it ended a running server and 0 when there was nothing to stop.
    EXPECT_EQ(second.Stop(), 1);
    EXPECT_EQ(second.Stop(), 0);
}

TEST_F(WebServerThreads, TargetWindowsStackTwoDeep) {
    test_support::RegisterWhiteWindowClass("WebServerRecorder2", webtest::RecorderProc);
    const HWND pane = CreateWindowExA(0, "WebServerRecorder2", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
    // This server is never started: keeping and restoring the target window works without a
    // listener.
    CWebServer fresh;
    // SetTargetWindow returns the window it replaces, which is null the first time.
    EXPECT_EQ(fresh.SetTargetWindow(target), nullptr);
    EXPECT_EQ(fresh.SetTargetWindow(pane), target);
    fresh.RestoreTargetWindow();  // the pane closes: the first one is the target again
    EXPECT_TRUE(fresh.PostToTarget(WM_MAP_READY, 0));
    fresh.RestoreTargetWindow();  // the flag was cleared: nothing changes
    DestroyWindow(target);
    EXPECT_FALSE(fresh.PostToTarget(WM_MAP_READY, 0)) << "the target stays the dead handle";
    DestroyWindow(pane);
    webtest::DispatchQueued();
    // The window was destroyed above, so the handle is cleared to keep it from being used again.
    target = nullptr;
}

// Makes a 32-bit picture of one colour, owned by the caller. It gives null when the pixels cannot
// be locked.
std::unique_ptr<CImgBlock> SolidBlock(int width, int height) {
    auto block = std::make_unique<CDIB>(32, width, height, false);
    uint8_t* pixels = nullptr;
    if (block->Lock(&pixels) != 0) {
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 4; x += 4) {
            // Rows are stride bytes apart, which need not equal width * 4, and each pixel takes
            // four bytes: y = 1 and x = 8 address the third pixel of the second row. The cast
            // comes before the multiplication, so the offset is not computed in int.
            uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * block->stride + x;
            p[0] = 200, p[1] = 40, p[2] = 10, p[3] = 255;
        }
    }
    block->Unlock();
    return block;
}

TEST_F(WebServerThreads, ThumbnailsAreReadOnTheUiThreadAndServedAsJpeg) {
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<std::int64_t> askedPlace = 0;
    // Each read combines its result with the earlier ones, so a single read on another thread
    // leaves the flag false to the end.
    std::atomic<bool> onUiThread = true;
    // Marker 4294967299 is 2^32 + 3. If the id were cut to 32 bits on its way, the source would be
    // asked for marker 3, return null, and no picture would be served.
    server->SetThumbnailSource(
        WebThumbnailSource{[&]() -> std::unique_ptr<CImgBlock> {
                               onUiThread = onUiThread && GetCurrentThreadId() == uiThread;
                               return SolidBlock(220, 150);
                           },
                           [&](std::int64_t place) -> std::unique_ptr<CImgBlock> {
                               onUiThread = onUiThread && GetCurrentThreadId() == uiThread;
                               askedPlace = place;
                               return place == 4294967299 ? SolidBlock(32, 24) : nullptr;
                           }});
    test_support::TempDir dir;
    const std::string file = dir.Path() + "/thumb.jpg";
    // The source runs on this thread, so messages have to be dispatched while curl waits. The
    // plain Curl helper does not do that.
    CurlWhilePumping("-o " + file + " '" + Url("/thumb4294967299") + "'");
    EXPECT_EQ(askedPlace, 4294967299);
    EXPECT_EQ(test_support::CommandOutput("identify -format '%m %w %h' " + file), "JPEG 32 24");
    CurlWhilePumping("-o " + file + " '" + Url("/getviewthumb") + "'");
    EXPECT_EQ(test_support::CommandOutput("identify -format '%m %w %h' " + file), "JPEG 220 150");
    EXPECT_TRUE(onUiThread);

    askedPlace = 0;
    // The source is asked for marker 77 and has no picture, so this 404 comes after a read on the
    // UI thread.
    EXPECT_EQ(CurlWhilePumping("-i '" + Url("/thumb77") + "'"), Over11(k404));
    EXPECT_EQ(askedPlace, 77);
    askedPlace = 0;
    // Characters after the digits make the route invalid as a whole; it is not shortened to marker
    // 77. In the next request the page route comes first and wins, so it is answered with the page
    // and no marker is read.
    EXPECT_EQ(CurlWhilePumping("-i '" + Url("/thumb77junk") + "'"), Over11(k404));
    EXPECT_EQ(CurlWhilePumping("-i '" + Url("/getgeoviewhtml/thumb77") + "'").rfind("HTTP/1.1 200 OK", 0),
              0u);
    EXPECT_EQ(askedPlace, 0) << "refused before reaching the UI thread";
}

TEST_F(WebServerThreads, UiThreadThatDoesNotAnswerGives503AndTheServerGoesOn) {
    std::atomic<bool> called = false;
    server->SetThumbnailSource(WebThumbnailSource{[&]() -> std::unique_ptr<CImgBlock> {
                                                      called = true;
                                                      return SolidBlock(8, 8);
                                                  },
                                                  nullptr});
    // This thread does not dispatch while curl waits: the hand-over times out.
    EXPECT_EQ(Curl("'" + Url("/getviewthumb") + "'"), Over11(k503));
    webtest::DispatchQueued();  // the abandoned call is skipped
    // A source called now would be working for a request that has already been answered with 503.
    EXPECT_FALSE(called);
    // The timed-out request must not leave the server stuck.
    EXPECT_EQ(Curl("'" + Url("/openmap") + "'"), Over11(kEmpty200));
}

// The UI thread is held inside one thumbnail read (as by a slow disk) while more thumbnail requests wait for
// it, more than there are I/O threads: a route that needs no UI state is answered all the same.
TEST_F(WebServerThreads, BusyUiThreadHoldsUpOnlyTheRoutesThatNeedIt) {
    StartServer(std::chrono::milliseconds(120000));  // the hand-over limit plays no part here
    std::atomic<bool> first = true;
    std::string answeredMeanwhile;
    const std::string mapconfig = Url("/mapconfig.js");
    server->SetThumbnailSource(WebThumbnailSource{nullptr, [&](std::int64_t) -> std::unique_ptr<CImgBlock> {
                                                      // exchange returns true for the first read alone.
                                                      // That read fetches "/mapconfig.js" while it holds
                                                      // the UI thread, and the later reads return their
                                                      // picture at once.
                                                      if (first.exchange(false)) {
                                                          answeredMeanwhile = test_support::CommandOutput(
                                                              "curl -s --max-time 5 -w ' %{http_code}' '" +
                                                              mapconfig + "'");
                                                      }
                                                      return SolidBlock(32, 24);
                                                  }});
    std::vector<std::future<std::string>> thumbs;
    for (int i = 0; i < 4; ++i) {
        // The address is built here, during capture, so the worker threads do not touch the
        // fixture. Four different markers are used because requests for the same one would share a
        // read.
        thumbs.push_back(std::async(std::launch::async, [url = Url("/thumb" + std::to_string(i + 1))] {
            return test_support::CommandOutput("curl -s -o /dev/null -w '%{http_code} %{content_type}' '" +
                                               url + "'");
        }));
    }
    for (auto& thumb : thumbs) {
        // This thread is the UI thread, so waiting for a future without dispatching would leave
        // the thumbnails unread. It wakes every 5 ms to run what has been handed over.
        while (thumb.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            webtest::DispatchQueued();
        EXPECT_EQ(thumb.get(), "200 image/jpeg");
    }
    // Had the server been blocked by the waiting thumbnails, the inner curl would have given up
    // after five seconds and its text would not end in " 200".
    EXPECT_EQ(answeredMeanwhile, server->MapConfig() + " 200");
}

// Requests for the same marker that arrive while the UI thread is busy share one read on it (each still gets
// the whole picture); another marker has a read of its own.
TEST_F(WebServerThreads, RequestsForTheSameThumbnailShareOneReadOnTheUiThread) {
    StartServer(std::chrono::milliseconds(120000));  // the hand-over limit plays no part here
    // The first counter is for marker 5, the second for any other marker.
    std::atomic<int> reads[2] = {0, 0};
    server->SetThumbnailSource(
        WebThumbnailSource{nullptr, [&](std::int64_t place) -> std::unique_ptr<CImgBlock> {
                               ++reads[place == 5 ? 0 : 1];
                               return SolidBlock(32, 24);
                           }});
    std::vector<std::future<std::string>> thumbs;
    // Four requests for marker 5 and one for marker 6 must come to two reads in all.
    for (const char* route : {"/thumb5", "/thumb5", "/thumb5", "/thumb5", "/thumb6"}) {
        thumbs.push_back(std::async(std::launch::async, [url = Url(route)] {
            return test_support::CommandOutput(
                "curl -s -o /dev/null -w '%{http_code} %{content_type} %{size_download}' '" + url + "'");
        }));
    }
    // This thread dispatches nothing until all five wait for it.
    while (server->WaitingThumbnailRequests() < thumbs.size())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<std::string> answers;
    for (auto& thumb : thumbs) {
        while (thumb.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            webtest::DispatchQueued();
        answers.push_back(thumb.get());
    }
    EXPECT_EQ(reads[0], 1);
    EXPECT_EQ(reads[1], 1);
    // Both markers have the same picture, so status, type and size must agree for all five. A
    // request that joined another's read but got a partial picture would show a different size.
    for (const std::string& answer : answers)
        EXPECT_EQ(answer, answers.front());
    EXPECT_EQ(answers.front().rfind("200 image/jpeg ", 0), 0u) << answers.front();
    // Every answered request has to leave the count of waiting ones, or the wait above would be
    // wrong the next time.
    EXPECT_EQ(server->WaitingThumbnailRequests(), 0u);
}

// A thumbnail source whose picture changes with each read, counting its reads (on the UI thread).
struct CountingSource {
    // Counts pictures actually made; a marker answered with null is not counted.
    std::atomic<int> reads = 0;
    std::unique_ptr<CImgBlock> Read(int width, int height) {
        auto block = SolidBlock(width, height);
        // The lock takes the plain pointer and is still alive while block is moved into the return
        // value. That works because only ownership moves; the picture itself stays where it is.
        const BlockLock locked(block.get());
        // Only the first byte of the first pixel changes: 40, 80, 120 and so on. The seventh read
        // gives 280, stored as 24, and values start to repeat after 32 reads, so a test comparing
        // pictures should stay below that.
        locked.pixels()[0] = static_cast<uint8_t>(++reads * 40);  // another picture each read
        return block;
    }
    // Both functions hold this, so the object must stay alive as long as a server may call them.
    // Marker 77 stands for one without a picture and returns before Read, leaving the count alone.
    WebThumbnailSource Source() {
        return {[this] { return Read(220, 150); },
                [this](std::int64_t place) { return place == 77 ? nullptr : Read(32, 24); }};
    }
};

// Once read, a thumbnail is answered again while the UI thread dispatches nothing: from the kept reply, with
// the same bytes, whatever the query the page adds; a marker without a picture keeps its 404.
TEST_F(WebServerThreads, RepeatedThumbnailRequestsAreAnsweredWithoutTheUiThread) {
    CountingSource counting;
    server->SetThumbnailSource(counting.Source());
    for (const char* route : {"/thumb5", "/getviewthumb", "/thumb77"}) {
        const std::string first = CurlWhilePumping("-i '" + Url(route) + "'");
        const int reads = counting.reads;
        // This thread does not dispatch: a request that needed the UI thread would get a 503.
        const std::string again = Curl("'" + Url(std::string(route) + "?v=2") + "'");
        EXPECT_EQ(again, first) << route;
        EXPECT_EQ(counting.reads, reads) << route;
    }
    // Two reads, for marker 5 and for the view thumbnail; marker 77 did not count. The kept
    // replies number three because its 404 is kept as well.
    EXPECT_EQ(counting.reads, 2);
    EXPECT_EQ(server->KeptThumbnailReplies(), 3u);
}

// After each way the UI side reports a change, the next request reads the thumbnail anew and gets the new
// picture; the other kept replies go too.
TEST_F(WebServerThreads, AReportedChangeMakesTheNextRequestReadTheNewPicture) {
    // ForgetServedThumbnails takes no server, so this test works on the shared one and gives up
    // the fixture's own.
    server.reset();
    webtest::StartedSharedServer shared;
    ASSERT_NE(shared->Port(), 0);
    CountingSource counting;
    struct Event {
        const char* name;
        std::function<void()> report;
    };
    // The second event sets a source that behaves just like the one in place. Setting it counts as
    // a change in itself, without any comparison of the two.
    const Event events[] = {
        {"reported by the UI side", [] { ForgetServedThumbnails(); }},
        {"a new source", [&] { shared->SetThumbnailSource(counting.Source()); }},
    };
    shared->SetThumbnailSource(counting.Source());
    for (const Event& event : events) {
        for (const char* route : {"/thumb5", "/getviewthumb"}) {
            const std::string before = shared.Get(route);
            // Two equal answers show that the second came from the kept reply, since a fresh read
            // would have changed the picture.
            ASSERT_EQ(shared.Get(route), before) << event.name << route;
            const int reads = counting.reads;
            event.report();
            // Checked before the next request, which would fill the store again.
            EXPECT_EQ(shared->KeptThumbnailReplies(), 0u) << event.name;
            const std::string after = shared.Get(route);
            EXPECT_EQ(counting.reads, reads + 1) << event.name << route;
            EXPECT_NE(after, before) << event.name << route;
            // FF D8 are the two bytes a JPEG file starts with. The check makes sure the changed
            // answer is a picture and not an error page, which would differ from the old one too.
            EXPECT_EQ(after.substr(0, 2), "\xff\xd8") << event.name << route;
        }
    }
}

TEST_F(WebServerThreads, AFolderOfTheMapLibraryIs404AndTheServerGoesOn) {
    server->SetMapLibraryFolder(VISTRELLE_MAPLIB_DIR);
    // The folder has to exist, otherwise the 404 would only show that a missing name is refused.
    ASSERT_TRUE(std::filesystem::is_directory(VISTRELLE_MAPLIB_DIR "/images"));
    for (const char* folder : {"/maplib/images", "/maplib/images/"}) {
        EXPECT_EQ(Curl("'" + Url(folder) + "'"), Over11(k404)) << folder;
    }
    // An ordinary file is fetched afterwards to show that trying to serve a folder did not harm
    // the server.
    EXPECT_EQ(test_support::CommandOutput("curl -s -o /dev/null -w '%{http_code}' '" +
                                          Url("/maplib/leaflet.js") + "'"),
              "200");
}

TEST_F(WebServerThreads, OtherMethodsGet405WithAllowAndHeadGetsTheHeadOnly) {
    // The refusal covers standard methods as well as a made-up one, and none of them may trigger
    // the route's message.
    for (const char* method : {"PUT", "DELETE", "OPTIONS", "PATCH", "BREW"}) {
        const std::string reply = Curl("-X " + std::string(method) + " '" + Url("/openmap") + "'");
        EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "HTTP/1.1 405 Method Not Allowed") << method;
        EXPECT_NE(reply.find("\r\nAllow: GET, HEAD, POST\r\n"), std::string::npos) << method;
    }
    EXPECT_TRUE(PostedMessages().empty());
    const std::string page(server->GetPage(CWebServer::kViewPage));
    // The head must equal that of a GET, with the page's full length in Content-Length, although
    // no body follows.
    EXPECT_EQ(Raw("HEAD " + Prefix() + "/getgeoviewhtml HTTP/1.0"),
              "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(page.size()) +
                  "\r\nContent-Type: text/html\r\n\r\n");
}

// Heads of exactly the cap and one byte more, the padding in the middle so the head ends with the same read.
TEST_F(WebServerThreads, HeadCapIsExact) {
    const std::string start = "GET " + Prefix() + "/openmap HTTP/1.0\r\nHost: " + server->HostName() + "\r\n";
    const std::string padName = "X-Pad: ";
    // The cap is read from the default limits, so the test follows a changed default but relies on
    // the fixture's server using it.
    const std::size_t cap = HttpListenerLimits{}.maxHead;
    const auto headOf = [&](std::size_t size) {
        // The padding fills what is left after the start, the header name and the four closing
        // bytes. With a start of 100 bytes and a size of 1000 that is 1000 - 100 - 7 - 4 = 889
        // letters. A size smaller than those fixed parts would wrap around, as the type is
        // unsigned.
        return start + padName + std::string(size - start.size() - padName.size() - 4, 'a') + "\r\n\r\n";
    };
    ASSERT_EQ(headOf(cap).size(), cap);
    EXPECT_EQ(webtest::RawExchange(server->Port(), headOf(cap)), kEmpty200);
    EXPECT_EQ(webtest::RawExchange(server->Port(), headOf(cap + 1)), k400);
    webtest::DispatchQueued();
    // Only the head of exactly the cap got through to the route; the longer one posted nothing.
    EXPECT_EQ(PostedMessages().size(), 1u);
}

TEST_F(WebServerThreads, CurlKeepsOneConnectionForSeveralRequestsUnlessTold) {
    const std::string url = "'" + Url("/openmap") + "' ";
    // Curl applies one -o to one address, so three are needed to keep reply bodies out of the text
    // that is compared.
    const std::string three = "-o /dev/null -o /dev/null -o /dev/null " + url + url + url;
    // Curl prints the number of new connections for each transfer. "100" means the first opened
    // one and the next two reused it; "111" means a new connection every time.
    EXPECT_EQ(test_support::CommandOutput("curl -s -w '%{num_connects}' " + three), "100");
    EXPECT_EQ(test_support::CommandOutput("curl -s -H 'Connection: close' -w '%{num_connects}' " + three),
              "111");
    EXPECT_EQ(test_support::CommandOutput("curl -s --http1.0 -w '%{num_connects}' " + three), "111");
    webtest::DispatchQueued();
    // Three runs of three requests each: a reused connection must still deliver every request to
    // the pane.
    EXPECT_EQ(PostedMessages().size(), 9u);
}

}  // namespace

namespace {

TEST_F(WebServerThreads, MapLibraryFilesComeFromTheInstalledFolderOnly) {
    server->SetMapLibraryFolder(VISTRELLE_MAPLIB_DIR);
    const std::string script = ReadFile(VISTRELLE_MAPLIB_DIR "/leaflet.js");
    // Guards against a missing or truncated library file, which would make the comparison below
    // worthless.
    ASSERT_GT(script.size(), 1000u);
    EXPECT_EQ(Curl("'" + Url("/maplib/leaflet.js") + "'"),
              "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(script.size()) +
                  "\r\nContent-Type: text/javascript\r\n\r\n" + script);
    EXPECT_EQ(test_support::CommandOutput("curl -s -o /dev/null -w '%{content_type}' '" +
                                          Url("/maplib/images/marker-icon.png") + "'"),
              "image/png");
    // Sent raw because curl resolves ".." segments before it sends a request, so they would not
    // reach the server. The secret and Host are right, which is why the answer is 404 and not 403.
    for (const char* refused :
         {"/maplib/../maplib/leaflet.js", "/maplib/%2e%2e/leaflet.js", "/maplib/.hidden",
          "/maplib/images/../../x", "/x/maplib/leaflet.js", "/maplib/absent.js", "/maplib/images"}) {
        EXPECT_EQ(webtest::RawExchange(server->Port(), "GET " + Prefix() + refused + " HTTP/1.0\r\nHost: " +
                                                           server->HostName() + "\r\n\r\n"),
                  k404)
            << refused;
    }
}

TEST_F(WebServerThreads, MapConfigCarriesTheProviderSettingEscaped) {
    // The attribution contains a quote and a closing script tag, the two things that could end the
    // string or the script early.
    server->SetMapProviders({"http://127.0.0.1:1/tiles/{z}/{x}/{y}.png", "Fake \"tiles\"</script>",
                             "http://127.0.0.1:1/search?q="});
    const std::string script =
        "var mapConfig = {\"tiles\": \"http://127.0.0.1:1/tiles/{z}/{x}/{y}.png\", \"attribution\": "
        "\"Fake \\\"tiles\\\"\\u003c/script>\", \"geocoder\": \"http://127.0.0.1:1/search?q=\"};\n";
    EXPECT_EQ(Curl("'" + Url("/mapconfig.js") + "'"),
              "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(script.size()) +
                  "\r\nContent-Type: text/javascript\r\n\r\n" + script);
}

}  // namespace
