/*
 * Makes the draggable bar between the left view and the centre host from the frame's skin. Both
 * panes must exist as windows first, because the bar takes its height from the centre host and is
 * linked to both.
 */
#include "frame/FrameSplitter.h"

#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinGdi.h"

std::unique_ptr<CGraphSplitWnd> ConstructSplitWnd(CSkinLayout& layout, const RECT& parentClient) {
    return std::make_unique<CGraphSplitWnd>(layout.Container(), kSplitterClasses, &parentClient);
}

std::unique_ptr<CGraphSplitWnd> CreateFrameSplitter(CSkinLayout& frameLayout, CWnd* frame, CWnd* leftView,
                                                    CWnd* centreHost) {
    if (!frame || !leftView || !centreHost || !frameLayout.Container()) return nullptr;
    RECT client{};
    frame->GetClientRect(&client);
    RECT host{};
    // Only the height of this rectangle is used; the position is left to the skin by passing -1,
    // -1.
    GetRectInParent(centreHost->m_hWnd, &host);
    auto splitter = ConstructSplitWnd(frameLayout, client);
    // The left view's minimum is its width now (0 says so); the centre host absorbs the frame's resizing.
    constexpr int kSideBySide = 1;
    constexpr int kSecondAbsorbs = 0;
    // The last argument keeps the centre host at least 165 + 350 = 515 wide.
    if (!splitter->CreateSplitter(leftView, kSideBySide, frame, kSecondAbsorbs, centreHost, -1, -1,
                                  host.bottom - host.top, 0, kMediaPanelMinimumWidth + kCentreHostExtraWidth))
        return nullptr;
    splitter->SetNotifyWindow(frame->m_hWnd);
    return splitter;
}
