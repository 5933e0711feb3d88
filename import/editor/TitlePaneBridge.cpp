/*
 * Carries the tool panels' requests to the edit pane and its image edit view, and keeps the
 * working copy of the adjustment values between them. The copy is read from the view once, at
 * construction; after that the panels change it, and it flows back only through HandValuesToView.
 * Preview and queue make that call before they reach the view, so the view works on what the panel
 * last set. The other calls pass straight through.
 */
#include "import/editor/TitlePaneBridge.h"

#include <algorithm>

#include "import/editor/EditPane.h"
#include "import/editor/ImageEditView.h"

// The pane's view must already exist here, since its values are read at once. A change the view
// later makes to its own values doesn't reach the copy, and the next preview or queue overwrites
// it.
CEditPaneToolBridge::CEditPaneToolBridge(CEditPane& pane) : m_pane(pane) {
    const CImageEditView& view = View();
    // The source array sets the length copied, so the view's curves may hold no more than
    // kCurvePoints values.
    std::copy(std::begin(view.brightnessCurve), std::end(view.brightnessCurve), m_values.brightness.begin());
    std::copy(std::begin(view.whitenessCurve), std::end(view.whitenessCurve), m_values.whiteness.begin());
    m_values.flattenStrength = view.flattenStrength;
    m_values.levelA = view.levelA;
    m_values.levelB = view.levelB;
    std::copy(std::begin(view.balance), std::end(view.balance), m_values.balance.begin());
}

CImageEditView& CEditPaneToolBridge::View() const {
    return m_pane.View();
}

void CEditPaneToolBridge::HandValuesToView() {
    CImageEditView& view = View();
    std::copy(m_values.brightness.begin(), m_values.brightness.end(), std::begin(view.brightnessCurve));
    std::copy(m_values.whiteness.begin(), m_values.whiteness.end(), std::begin(view.whitenessCurve));
    view.flattenStrength = m_values.flattenStrength;
    view.levelA = m_values.levelA;
    view.levelB = m_values.levelB;
    std::copy(m_values.balance.begin(), m_values.balance.end(), std::begin(view.balance));
}

CWnd* CEditPaneToolBridge::PaneWindow() {
    return &m_pane;
}

void CEditPaneToolBridge::EnableZoomControls(bool on) {
    m_pane.EnableZoomControls(on);
}

void CEditPaneToolBridge::CloseTitlePane() {
    m_pane.CloseTitlePane();
}

bool CEditPaneToolBridge::SaveEditedPhoto() {
    return m_pane.SaveEditedPhoto();
}

void CEditPaneToolBridge::PreviewOperation(int code) {
    HandValuesToView();
    View().PreviewOperation(code);
}

void CEditPaneToolBridge::QueueOperation() {
    HandValuesToView();
    View().QueueOperation();
}

// Hands no values over: an adjustment changed since the last preview or queue is not part of what
// the view applies.
void CEditPaneToolBridge::ApplyEdits() {
    View().ApplyEdits();
}

void CEditPaneToolBridge::CancelEdits() {
    View().CancelEdits();
}

void CEditPaneToolBridge::ReloadFromFile() {
    View().ReloadFromFile();
}

void CEditPaneToolBridge::SetFitToWindow(bool on) {
    View().SetFitToWindow(on);
}

void CEditPaneToolBridge::BeginSelection(int ratioMode, int ratioWidth, int ratioHeight, bool redEye) {
    View().BeginSelection(ratioMode, ratioWidth, ratioHeight, redEye);
}

void CEditPaneToolBridge::RemoveSelection() {
    View().RemoveSelection();
}

int CEditPaneToolBridge::ApplyCropOrResize(int width, int height, bool crop) {
    return View().ApplyCropOrResize(width, height, crop);
}

int CEditPaneToolBridge::ImageWidth() const {
    return View().ImageWidth();
}

int CEditPaneToolBridge::ImageHeight() const {
    return View().ImageHeight();
}

int64_t CEditPaneToolBridge::MediaId() const {
    return View().Media() ? View().MediaId() : -1;
}
