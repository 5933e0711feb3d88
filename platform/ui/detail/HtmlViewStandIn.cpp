/*
 * Implements HtmlView with no browser behind it: Url echoes the last Navigate, whether or not such
 * a page could load, while scripts and snapshots fail at once without using their timeouts, and
 * placement updates do nothing.
 */
#include "platform/ui/detail/HtmlViewStandIn.h"

namespace platform::ui::detail {
namespace {

class StandInHtmlView : public HtmlView {
  public:
    void Navigate(const std::string& url) override { current = url; }
    std::string Url() const override { return current; }
    void UpdatePlacement() override {}
    std::optional<std::string> Evaluate(const std::string&, std::chrono::milliseconds) override {
        return std::nullopt;
    }
    bool IsLive() const override { return false; }
    bool SnapshotToPng(const std::string&, std::chrono::milliseconds) override { return false; }

  private:
    std::string current;
};

}  // namespace

std::unique_ptr<HtmlView> MakeStandInHtmlView(HWND) {
    return std::make_unique<StandInHtmlView>();
}

}  // namespace platform::ui::detail
