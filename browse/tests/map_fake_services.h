// Map tiles and an address search on loopback for the on-screen map tests, answering as the public
// services do, on a port of their own (another origin than the local web server).
#pragma once

#include <atomic>
#include <string>

#include "browse/web/HttpListener.h"
#include "browse/web/HttpReply.h"
#include "tests/support/Commands.h"

namespace maptest {

// A green tile with a yellow frame; one search result in Paris.
class FakeMapServices {
  public:
    FakeMapServices()
        : tile(test_support::CommandOutput("convert -size 256x256 xc:'#2e8b57' -fill none -stroke '#ffd700' "
                                           "-strokewidth 6 -draw 'rectangle 3,3 252,252' png:-")),
          listener([this](const HttpRequestHead& head, std::string_view) { return Answer(head); },
                   HttpListenerLimits{}) {
        port = listener.Listen(0);
        listener.Serve();
    }

    std::string TileTemplate() const {
        return "http://127.0.0.1:" + std::to_string(port) + "/tiles/{z}/{x}/{y}.png";
    }
    std::string Geocoder() const { return "http://127.0.0.1:" + std::to_string(port) + "/search?q="; }

    std::string tile;
    std::atomic<int> tilesServed = 0;

  private:
    HttpReply Answer(const HttpRequestHead& head) {
        HttpReply reply;
        if (head.target.rfind("/tiles/", 0) == 0) {
            ++tilesServed;
            reply = MakeContentReply(tile, "image/png");
        } else if (head.target.rfind("/search?q=", 0) == 0) {
            reply = MakeContentReply(
                R"([{"lat":"48.853000","lon":"2.349000","display_name":"Fake Square, Fake Town","importance":0.71}])",
                "application/json");
        } else {
            return MakeStockReply(404);
        }
        reply.headers.emplace_back("Access-Control-Allow-Origin", "*");
        return reply;
    }

    HttpListener listener;
    unsigned short port = 0;
};

}  // namespace maptest
