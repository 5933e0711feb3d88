/*
 * Reads strings of the resource module, joins image paths, and keeps one process-wide callback for
 * tooltip registration. SetSharedToolTip stores a lambda over the control in that callback, so
 * later RegisterSkinTooltip calls reach it; while the callback is empty they do nothing.
 */
#include "shell/skin/SkinStrings.h"

#include "platform/base/Resources.h"
#include "platform/ui/AfxControls.h"

namespace {

SkinTooltipRegistrar& Registrar() {
    static SkinTooltipRegistrar registrar;
    return registrar;
}

}  // namespace

std::string LoadSkinString(int id) {
    char text[256] = {};
    if (id < 0 || !AfxGetResourceHandle()) return {};
    const int n = LoadStringA(AfxGetResourceHandle(), UINT(id), text, int(sizeof(text)));
    return n > 0 ? std::string(text, size_t(n)) : std::string();
}

std::string SkinFilePath(const std::string& folder, const std::string& file) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + file;
    return folder + "/" + file;
}

void SetSkinTooltipRegistrar(SkinTooltipRegistrar registrar) {
    Registrar() = std::move(registrar);
}

void RegisterSkinTooltip(HWND tool, const std::string& text) {
    if (Registrar()) Registrar()(tool, text);
}

void SetSharedToolTip(CToolTipCtrl* tip) {
    if (!tip) return SetSkinTooltipRegistrar(nullptr);
    SetSkinTooltipRegistrar([tip](HWND tool, const std::string& text) {
        // A tool registered before the control has its window is dropped, not queued for later.
        if (tip->m_hWnd) tip->AddTool(CWnd::FromHandle(tool), text.c_str());
    });
}
