// Feeds arbitrary requests to the local web server's routes: the first line is the admitted target, the
// rest the body (the address a page posts, the map library file asked for, ...). The map library's name
// check is also given the target alone over a folder of its own: a file it serves lies inside that folder.
#include <filesystem>
#include <fstream>
#include <string>

#include "browse/web/MapAssets.h"
#include "browse/web/WebRoutes.h"
#include "browse/web/WebServer.h"
#include "fuzz/InputFile.h"

using fuzz_support::Check;

namespace {

namespace fs = std::filesystem;

// A map library folder holding one script and one picture, and a file beside it that must never be served.
const std::string& LibraryFolder() {
    static const std::string folder = [] {
        const fs::path root = fs::temp_directory_path() / ("web-routes-fuzz-" + std::to_string(getpid()));
        fs::create_directories(root / "maplib" / "images");
        std::ofstream(root / "maplib" / "leaflet.js") << "var L = {};";
        std::ofstream(root / "maplib" / "images" / "marker-icon.png") << "png";
        std::ofstream(root / "secret.txt") << "secret";
        return (root / "maplib").string();
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWebServer server;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string target = text.substr(0, newline);
    const std::string body = newline == std::string::npos ? std::string() : text.substr(newline + 1);
    // A route that answers later answers no one here: its responder is not tied to a connection.
    const HttpResponder nobody(nullptr);
    HandleRequest(server, target, body, nobody);

    if (const auto reply = ServeMapLibraryFile(LibraryFolder(), target)) Check(reply->content != "secret");
    return 0;
}
