#include "browse/host/BrowseFrame.h"

namespace {
// The frame and the panes live on the user-interface thread only.
IBrowseFrame* g_frame = nullptr;
}  // namespace

IBrowseFrame* GetBrowseFrame() {
    return g_frame;
}

ScopedBrowseFrame::ScopedBrowseFrame(IBrowseFrame* frame) : m_previous(g_frame) {
    g_frame = frame;
}

ScopedBrowseFrame::~ScopedBrowseFrame() {
    g_frame = m_previous;
}
