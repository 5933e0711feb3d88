// The list of tag or place names under an autocomplete edit and in the attach-tag popup: rows of names, one
// selected, paged or moved through by keys; it never takes the focus from the window that owns it. To its
// owner it posts kSuggestionClicked when a row is clicked and kSuggestionMoved (wParam the row, -1 none)
// when the keys move the selection.
#pragma once

#include <memory>

#include "core/db/TagTable.h"
#include "platform/ui/Afx.h"

inline constexpr UINT kSuggestionMoved = WM_USER + 1600;
inline constexpr UINT kSuggestionClicked = WM_USER + 1601;

class CTagSuggestList : public CWnd {
  public:
    static constexpr COLORREF kFrameColour = RGB(128, 128, 128);
    static constexpr COLORREF kBackColour = RGB(77, 79, 83);
    static constexpr COLORREF kSelectedBackColour = RGB(75, 125, 224);
    static constexpr COLORREF kTextColour = RGB(255, 255, 255);

    // The edit variant moves the selection a row at a time (Up, Down) and tells the owner.
    explicit CTagSuggestList(bool editVariant = false, int rowHeight = 16);
    ~CTagSuggestList() override;

    // A child (or, with WS_POPUP in style, a popup) of the parent; `owner` receives the messages.
    BOOL Create(DWORD style, DWORD exStyle, const RECT& rect, CWnd* parent, HWND owner);

    void SetColours(COLORREF frame, COLORREF back);
    void SetFrame(bool on) { m_frame = on; }

    // Takes the items (selection none, first row 0). With `size`: width = (`width`, or when 0 the width of
    // the name with the most characters) + 10, height = count x row height + 2; the size is left alone for
    // an empty list.
    void SetItems(CTagTable::TagList items, int kind, int width = 0, SIZE* size = nullptr);
    const CTagTable::TagList& Items() const { return m_items; }
    int Kind() const { return m_kind; }
    int Count() const { return static_cast<int>(m_items.size()); }

    // Selects a row (-1 none) and redraws the two rows; with notify the owner gets kSuggestionMoved.
    void SetSelection(int row, bool notify);
    CTag* GetSelectedItem() const;
    int Selection() const { return m_selected; }
    int FirstShown() const { return m_first; }
    int VisibleRows() const { return m_visibleRows; }
    int RowHeight() const { return m_rowHeight; }

    void PageUpDown(bool down);
    void HomeEnd(bool end);
    // The edit variant's Up and Down: one row, from row 0 up to -1 (the typed text again).
    void MoveSelection(bool down);

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg int OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }
    DECLARE_MESSAGE_MAP()

  private:
    int RowAt(CPoint point) const;
    void ShowFirst(int first);
    void Redraw();

    bool m_editVariant;
    int m_rowHeight;
    HWND m_owner = nullptr;
    COLORREF m_frameColour = kFrameColour;
    COLORREF m_backColour = kBackColour;
    CFont m_font;
    bool m_frame = true;
    int m_visibleRows = 0;
    int m_first = 0;
    int m_selected = -1;
    int m_kind = 1;
    CTagTable::TagList m_items;
};
