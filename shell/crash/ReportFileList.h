// The details dialog's list of the report's files (the template's list control, drawn here): a header of
// four columns (name, description, type, size) and one row per file; a click selects a row.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"

struct ReportFileRow {
    std::string path;
    std::string name;
    std::string description;
    std::string type;
    std::string size;  // "%d KB", or "" when the file cannot be found
};

// The row of a report file: its name, the description, a type name by its kind and its size in whole
// kilobytes (rounded up, so a small file does not show 0 KB).
ReportFileRow MakeReportFileRow(const std::string& path, const std::string& description);

class CReportFileList : public CWnd {
  public:
    static constexpr int kRowHeight = 20;
    static constexpr int kColumnWidths[4] = {140, 200, 90, 60};

    void SetRows(std::vector<ReportFileRow> rows);
    const std::vector<ReportFileRow>& Rows() const { return m_rows; }
    // Selects a row (-1: none) and tells the selection callback.
    void Select(int row);
    int Selected() const { return m_selected; }
    std::function<void(int)> onSelect;

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

  private:
    std::vector<ReportFileRow> m_rows;
    int m_selected = -1;
};
