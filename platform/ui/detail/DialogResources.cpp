// Dialog templates of resource modules and the controls CDialog makes from them.
#include <strings.h>

#include <atomic>
#include <vector>

#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"
#include "platform/ui/AfxControls.h"

namespace {

std::atomic<HINSTANCE> gResourceHandle{nullptr};

// Control classes the window layer has no implementation of yet still make windows of their own name.
void EnsureControlClass(const std::string& name) {
    platform::ui::RegisterControlClasses();
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, name.c_str(), &wc)) return;
    wc.lpfnWndProc = &DefWindowProcA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name.c_str();
    RegisterClassA(&wc);  // another thread may have registered it meanwhile: the window is made all the same
}

}  // namespace

HINSTANCE AfxGetResourceHandle() {
    return gResourceHandle.load();
}

void AfxSetResourceHandle(HINSTANCE module) {
    gResourceHandle.store(module);
}

std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE module, UINT id) {
    const auto contents = platform::resources::FindModule(module);
    if (!contents) return std::nullopt;
    auto it = contents->dialogs.find(id);
    if (it == contents->dialogs.end()) return std::nullopt;
    const platform::resources::DialogResource& d = it->second;
    DialogTemplate t;
    t.style = d.style;
    t.exStyle = d.exStyle;
    t.centered = d.centered;
    t.x = d.x;
    t.y = d.y;
    t.cx = d.cx;
    t.cy = d.cy;
    t.caption = d.caption;
    t.fontFace = d.fontFace;
    t.fontSize = d.fontSize;
    t.controls.reserve(d.controls.size());
    for (const auto& c : d.controls)
        t.controls.push_back(
            DialogControl{c.className, c.id, c.text, c.x, c.y, c.cx, c.cy, c.style, c.exStyle});
    return t;
}

bool CDialog::CreateTemplateControls(const DialogTemplate& tpl) {
    templateFont_.DeleteObject();
    if (!tpl.fontFace.empty() && tpl.fontSize > 0)
        templateFont_.Attach(::CreateFontA(-tpl.fontSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                           DEFAULT_QUALITY, 0, tpl.fontFace.c_str()));
    const auto font = reinterpret_cast<WPARAM>(templateFont_.m_hObject);
    if (font) SendMessage(WM_SETFONT, font, FALSE);
    std::vector<HWND> groupBoxes;
    for (const DialogControl& c : tpl.controls) {
        EnsureControlClass(c.className);
        const DWORD style = (c.style | WS_CHILD) & ~WS_POPUP;
        HWND child =
            ::CreateWindowExA(c.exStyle, c.className.c_str(), c.text.c_str(), style, c.x, c.y, c.cx, c.cy,
                              m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), nullptr, nullptr);
        if (!child) return false;
        if (font) ::SendMessageA(child, WM_SETFONT, font, FALSE);
        if ((style & 0xF) == BS_GROUPBOX && strcasecmp(c.className.c_str(), "Button") == 0)
            groupBoxes.push_back(child);
    }
    // A group box comes before the controls it frames but must not cover them: it goes under its siblings.
    for (HWND box : groupBoxes)
        ::SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}
