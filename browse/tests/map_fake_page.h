// A fake script host for the map panes' tests: every HTML view made while it lives is a fake page that
// records the script calls the program makes (function name and JSON argument list) and answers them from
// handlers the test gives; a function without a handler is missing, as on a page that lacks it. It also
// records what the server posts to a target window it owns.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browse/web/GeoMapView.h"
#include "browse/web/HtmlViewHost.h"
#include "browse/web/ServedThumbnails.h"
#include "browse/web/WebMessages.h"
#include "browse/web/WebServer.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/Messaging.h"
#include "tests/support/HeadlessScreen.h"

namespace maptest {

struct ScriptCall {
    std::string function;
    std::string arguments;  // the JSON values between the call's parentheses
};

struct PostedToTarget {
    UINT message;
    WPARAM wParam;
};

// The map views' host that parks them under a window, as the main frame does.
class WindowMapViewHost : public IMapViewHost {
  public:
    explicit WindowMapViewHost(CWnd& window) : window(window) {}
    CWnd* ParkingWindow() override { return &window; }
    WebThumbnailSource MapThumbnails() override { return thumbnails; }

    WebThumbnailSource thumbnails;  // none unless a test gives one

  private:
    CWnd& window;
};

// Map page views made hidden under the window, as the main frame keeps them, without loading a page; their
// HTML views from the maker. Changes of the model's lists reach the process's web server.
inline GeoBrowserHooks HiddenGeoViews(CWnd& parent,
                                      HtmlViewHost::ViewMaker makeView = &platform::ui::CreateHtmlView) {
    // The hooks keep the views' host: the model drops its views before its hooks.
    auto host = std::make_shared<WindowMapViewHost>(parent);
    return {[host, makeView](int) -> std::unique_ptr<IGeoBrowser> {
                auto view = std::make_unique<CGeoMapView>(*host, makeView);
                if (!view->CreateHidden(host->ParkingWindow())) return nullptr;
                return view;
            },
            nullptr, &ForgetServedThumbnails};
}

inline std::vector<PostedToTarget>& TargetPosts() {
    static std::vector<PostedToTarget> posts;
    return posts;
}

inline LRESULT CALLBACK TargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_MAP_ADDRESS && message <= WM_MAP_FAILED) {
        if (message == WM_MAP_ADDRESS) platform::ui::AdoptPayload<std::string>(lParam);
        TargetPosts().push_back({message, wParam});
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Splits the text ScriptCallText makes back into the function and its arguments.
inline ScriptCall ParseScriptCall(const std::string& script) {
    const std::string head = "return window[\"";
    const std::size_t nameStart = script.find(head);
    if (nameStart == std::string::npos) return {"", script};
    const std::size_t nameEnd = script.find("\"](", nameStart + head.size());
    const std::size_t argsEnd = script.rfind("); })()");
    if (nameEnd == std::string::npos || argsEnd == std::string::npos || argsEnd < nameEnd + 3)
        return {"", script};
    return {script.substr(nameStart + head.size(), nameEnd - nameStart - head.size()),
            script.substr(nameEnd + 3, argsEnd - nameEnd - 3)};
}

class FakeMapPage {
  public:
    using Handler = std::function<std::optional<std::string>(const std::string& arguments)>;

    FakeMapPage() {
        test_support::RegisterWhiteWindowClass("MapTestTarget", TargetProc);
        target = CreateWindowExA(0, "MapTestTarget", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        TargetPosts().clear();
    }
    ~FakeMapPage() { DestroyWindow(target); }
    FakeMapPage(const FakeMapPage&) = delete;
    FakeMapPage& operator=(const FakeMapPage&) = delete;

    // The maker of the HTML views that show this page (it hears the latest one's events).
    HtmlViewHost::ViewMaker ViewMaker() {
        return [this](HWND, platform::ui::HtmlViewEvents events) {
            this->events = std::move(events);
            return std::make_unique<View>(*this);
        };
    }

    void Answer(const std::string& function, Handler handler) { handlers[function] = std::move(handler); }
    // A fixed JSON answer.
    void Answer(const std::string& function, const std::string& json) {
        handlers[function] = [json](const std::string&) { return std::optional<std::string>(json); };
    }
    // Answers in turn, the last one for ever after.
    void AnswerInTurn(const std::string& function, std::deque<std::optional<std::string>> answers) {
        handlers[function] = [answers](const std::string&) mutable {
            std::optional<std::string> answer = answers.front();
            if (answers.size() > 1) answers.pop_front();
            return answer;
        };
    }
    void Forget(const std::string& function) { handlers.erase(function); }

    // The argument lists of the calls of one function, in order.
    std::vector<std::string> CallsOf(const std::string& function) const {
        std::vector<std::string> found;
        for (const ScriptCall& call : calls)
            if (call.function == function) found.push_back(call.arguments);
        return found;
    }
    std::vector<std::string> FunctionsCalled() const {
        std::vector<std::string> names;
        for (const ScriptCall& call : calls)
            names.push_back(call.function);
        return names;
    }

    std::vector<ScriptCall> calls;
    platform::ui::HtmlViewEvents events;  // of the last view made
    HWND target = nullptr;

  private:
    class View : public platform::ui::HtmlView {
      public:
        explicit View(FakeMapPage& page) : page(page) {}
        void Navigate(const std::string& address) override { url = address; }
        std::string Url() const override { return url; }
        void UpdatePlacement() override {}
        std::optional<std::string> Evaluate(const std::string& script, std::chrono::milliseconds) override {
            ScriptCall call = ParseScriptCall(script);
            page.calls.push_back(call);
            const auto handler = page.handlers.find(call.function);
            if (handler == page.handlers.end()) return std::nullopt;
            return handler->second(call.arguments);
        }
        bool IsLive() const override { return true; }
        bool SnapshotToPng(const std::string&, std::chrono::milliseconds) override { return false; }

      private:
        FakeMapPage& page;
        std::string url;
    };

    std::map<std::string, Handler> handlers;
};

}  // namespace maptest
