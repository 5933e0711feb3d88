// The search field of the main window, on the group "SearchPane" of the main skin: an autocomplete edit over
// "RECT_Edit" and the "Search" button (102). What it searches follows the browse category: a place on the
// map in the places view with the map, media grouped by date in the dates view (through the date list),
// media by tag, place and name otherwise (through the navigation list).
#pragma once

#include <memory>
#include <string>

#include "browse/AutoCompleteEdit.h"
#include "browse/lists/SearchBarHost.h"
#include "browse/model/ModelHandle.h"
#include "platform/ui/Afx.h"

class SkinGroup;
class CGraphButton;

class CSearchBar : public CWnd {
  public:
    static constexpr UINT kSearchCommand = 102;
    static constexpr UINT kEditId = 1;
    static constexpr int kMaxText = 500;

    // The group (its background, "Search" and "RECT_Edit") and the host (what runs the searches) must outlive
    // the bar; the model is borrowed (null: the shared model).
    CSearchBar(SkinGroup& group, ISearchBarHost& host, CTagModel* model = nullptr);
    ~CSearchBar() override;

    // A visible child of the parent; fails without "RECT_Edit".
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // The lookup and cue for the current view: places on the map, else tags.
    void UpdateCueText();
    // Searches for the edit's text as the current view asks.
    void DoSearch();

    CAutoCompleteEdit& Edit() { return m_edit; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSearch() { DoSearch(); }
    afx_msg LRESULT OnEditEnter(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    bool MapShown() const;

    SkinGroup& m_group;
    ISearchBarHost& m_host;
    ModelHandle m_model;
    CAutoCompleteEdit m_edit;
    CGraphButton* m_button = nullptr;  // a child of the group, made here
    RECT m_editRect{};                 // design rectangle of "RECT_Edit" in the bar
    POINT m_buttonAt{};                // design place of "Search" in the bar
};
