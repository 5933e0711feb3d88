// The report-style list view ("SysListView32"): columns with titles, rows of texts, rows gathered under group
// headers, a selected row. The messages and records keep the shape the program's dialogs were written
// against; texts are UTF-8. CListCtrl is its framework class.
#pragma once

#include <string>

#include "platform/ui/Afx.h"

inline constexpr const char* WC_LISTVIEWA = "SysListView32";

// Window styles (the view kind and selection).
#define LVS_REPORT 0x0001
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_NOCOLUMNHEADER 0x4000

// Extended list-view styles (LVM_SETEXTENDEDLISTVIEWSTYLE).
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_INFOTIP 0x00000400

#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_INSERTGROUP (LVM_FIRST + 145)
#define LVM_REMOVEALLGROUPS (LVM_FIRST + 160)
#define LVM_ENABLEGROUPVIEW (LVM_FIRST + 157)
#define LVM_ISGROUPVIEWENABLED (LVM_FIRST + 175)
#define LVM_GETGROUPCOUNT (LVM_FIRST + 152)

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002

#define LVIF_TEXT 0x0001
#define LVIF_STATE 0x0008
#define LVIF_PARAM 0x0004
#define LVIF_GROUPID 0x0100
#define LVIS_SELECTED 0x0002
#define LVIS_FOCUSED 0x0001
// The state image (the check box with LVS_EX_CHECKBOXES: 1 clear, 2 ticked) in bits 12-15 of the state.
#define LVIS_STATEIMAGEMASK 0xF000
#define INDEXTOSTATEIMAGEMASK(i) (static_cast<UINT>(i) << 12)
#define LVNI_ALL 0x0000
#define LVNI_SELECTED 0x0002

#define LVGF_HEADER 0x00000001
#define LVGF_GROUPID 0x00000010
#define I_GROUPIDNONE (-2)

#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)

struct LVCOLUMNA {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};

struct LVITEMA {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
    int iIndent = 0;
    int iGroupId = I_GROUPIDNONE;
};

// A group of rows under a header; the header is UTF-8 here.
struct LVGROUP {
    UINT cbSize = sizeof(LVGROUP);
    UINT mask = 0;
    LPCSTR pszHeader = nullptr;
    int iGroupId = 0;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

namespace platform::ui {
void RegisterListViewClass();
}

class CListCtrl : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    DWORD SetExtendedStyle(DWORD exStyle) {
        return static_cast<DWORD>(::SendMessageA(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle));
    }
    DWORD GetExtendedStyle() const {
        return static_cast<DWORD>(::SendMessageA(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    }
    int InsertColumn(int index, LPCSTR title, int format = LVCFMT_LEFT, int width = -1);
    int GetColumnWidth(int column) const {
        return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    }
    // Group view on (TRUE) or off; 1 when it changed, 0 when it already was so.
    int EnableGroupView(BOOL on) {
        return static_cast<int>(::SendMessageA(m_hWnd, LVM_ENABLEGROUPVIEW, static_cast<WPARAM>(on), 0));
    }
    BOOL IsGroupViewEnabled() const {
        return static_cast<BOOL>(::SendMessageA(m_hWnd, LVM_ISGROUPVIEWENABLED, 0, 0));
    }
    // Adds a group (at the end when index is -1); returns its index or -1.
    int InsertGroup(int index, const LVGROUP* group) {
        return static_cast<int>(::SendMessageA(m_hWnd, LVM_INSERTGROUP, static_cast<WPARAM>(index),
                                               reinterpret_cast<LPARAM>(group)));
    }
    int GetGroupCount() const { return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETGROUPCOUNT, 0, 0)); }
    int InsertItem(const LVITEMA* item) {
        return static_cast<int>(::SendMessageA(m_hWnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    int InsertItem(int index, LPCSTR text);
    BOOL SetItemText(int index, int subItem, LPCSTR text);
    std::string GetItemText(int index, int subItem) const;
    int GetItemCount() const { return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(::SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0)); }
    UINT GetItemState(int index, UINT mask) const {
        return static_cast<UINT>(::SendMessageA(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
    }
    BOOL SetItemState(int index, UINT state, UINT mask);
    // The row's rectangle in the list's client coordinates; FALSE when the row is not laid out.
    BOOL GetItemRect(int index, RECT* rect) const {
        return static_cast<BOOL>(::SendMessageA(m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                                                reinterpret_cast<LPARAM>(rect)));
    }
    // The row's check box (LVS_EX_CHECKBOXES). A tick the parent refuses (LVN_ITEMCHANGING answered with
    // TRUE; sent only when a box changes) leaves the box as it was and SetCheck returns TRUE all the same.
    BOOL GetCheck(int index) const {
        return GetItemState(index, LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
    }
    BOOL SetCheck(int index, BOOL check = TRUE) {
        return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
    }
    int GetNextItem(int start, int flags) const {
        return static_cast<int>(
            ::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(start), static_cast<LPARAM>(flags)));
    }
};
