// The popup of the frame's "Tagging" button: all tags in a list and a name edit with suggestions; clicking
// a tag, or typing a name and pressing Enter (or "new"), attaches the grid's selected media to that tag,
// making the tag first when no tag has the name. It ends with 1 when it attached, 2 when closed.
#pragma once

#include <cstdint>
#include <string>

#include "browse/AutoCompleteEdit.h"
#include "browse/SuggestionList.h"
#include "browse/lists/AttachTagHost.h"
#include "core/db/DbStatus.h"
#include "shell/skin/SkinPopupWnd.h"

class CTagModel;
class CLibraryOps;

class CAttachTagPopup : public CSkinPopupWnd {
  public:
    static constexpr int kListRowHeight = 15;
    static constexpr int kMaxListRows = 10;
    static constexpr COLORREF kTitleColour = RGB(255, 255, 255);

    // `anchor` is the screen rectangle of the "Tagging" button; the host (the grid and the navigation list
    // the popup works with) outlives the popup.
    CAttachTagPopup(CTagModel& model, CLibraryOps& ops, IAttachTagHost& host, const RECT& anchor);
    ~CAttachTagPopup() override;

    // Runs the popup over the frame; its end code (-1 when it could not be made).
    int Run(CWnd* frame);

    // Attaches the grid's selection to the tag (nothing for 0, or for the tag the tags view shows).
    void AttachToTag(std::int64_t tagId);
    // Enter or "new": the typed name's tag, made first when missing. True when the popup ended.
    bool OnNew();

    CTagSuggestList& List() { return m_list; }
    CAutoCompleteEdit& Edit() { return m_edit; }
    const CRect& ListRect() const { return m_listRect; }
    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnClose() { EndModalLoop(2); }
    afx_msg void OnNewCommand() { OnNew(); }
    afx_msg void OnPageUp() { m_list.PageUpDown(false); }
    afx_msg void OnPageDown() { m_list.PageUpDown(true); }
    afx_msg void OnBegin() { m_list.HomeEnd(false); }
    afx_msg void OnEnd() { m_list.HomeEnd(true); }
    afx_msg LRESULT OnEditEnter(WPARAM, LPARAM);
    afx_msg LRESULT OnRowClicked(WPARAM, LPARAM);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimised);
    DECLARE_MESSAGE_MAP()

  private:
    bool BuildList();
    // The tag of that name; None when there is none, a failure when it could not be looked up.
    DbResult<std::int64_t> TagIdByName(const std::string& name);
    std::int64_t InsertTag(const std::string& name);
    // Tells "<what>: <reason>." when the library met a failure.
    void TellLibraryFailure(const std::string& what, const DbFailure& failure);

    CTagModel& m_model;
    CLibraryOps& m_ops;
    IAttachTagHost& m_host;
    CRect m_anchor;
    CRect m_listRect;
    CSize m_listSize;
    CTagSuggestList m_list{false, kListRowHeight};
    CAutoCompleteEdit m_edit;
    CFont m_titleFont;
};
