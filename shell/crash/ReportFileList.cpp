/*
 * Draws the list of report files and tracks its selection. MakeReportFileRow prepares the texts
 * once, SetRows stores them, and OnPaint draws the header and rows from them. Clicks go through
 * Select, which repaints the list and tells onSelect, so the owner hears of them just as it does
 * of a selection made by code.
 */
#include "shell/crash/ReportFileList.h"

#include <filesystem>

BEGIN_MESSAGE_MAP(CReportFileList, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

std::string TypeName(const std::filesystem::path& path) {
    // The extension is compared as it is written, so ".XML" in capitals gets the plain "File"
    // type.
    const std::string extension = path.extension().string();
    if (extension == ".xml") return "XML document";
    if (extension == ".txt") return "Text document";
    return "File";
}

}  // namespace

ReportFileRow MakeReportFileRow(const std::string& path, const std::string& description) {
    const std::filesystem::path file(path);
    ReportFileRow row{path, file.filename().string(), description, TypeName(file), {}};
    std::error_code error;
    // The error_code form does not throw for a missing file; the size text then stays empty.
    // Rounding up gives 1 KB for 1 byte, 1 KB for 1024 and 2 KB for 1025, while an empty file
    // shows 0 KB.
    const auto bytes = std::filesystem::file_size(file, error);
    if (!error) row.size = std::to_string((bytes + 1023) / 1024) + " KB";
    return row;
}

void CReportFileList::SetRows(std::vector<ReportFileRow> rows) {
    m_rows = std::move(rows);
    // The old index may not fit the new rows, so the selection is cleared. onSelect is not called,
    // and an owner that wants a first selection calls Select afterwards.
    m_selected = -1;
    Invalidate();
}

void CReportFileList::Select(int row) {
    // -1 is accepted and clears the selection; any other index outside the rows is ignored without
    // a repaint or a callback.
    if (row < -1 || row >= static_cast<int>(m_rows.size())) return;
    m_selected = row;
    Invalidate();
    if (onSelect) onSelect(row);
}

void CReportFileList::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The whole client area is painted here because OnEraseBkgnd leaves it untouched, which avoids
    // a flash between erasing and drawing.
    dc.FillSolidRect(&client, 0xFFFFFF);
    dc.SetBkMode(TRANSPARENT);
    // The dialog's font, which the template gave every control.
    if (HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT, 0, 0))) dc.SelectObject(font);
    const char* titles[4] = {"Name", "Description", "Type", "Size"};
    const auto drawRow = [&](int top, const std::string* texts, COLORREF background, COLORREF colour) {
        dc.FillSolidRect(0, top, client.Width(), kRowHeight, background);
        dc.SetTextColor(colour);
        int left = 0;
        for (int column = 0; column < 4; ++column) {
            // Each cell keeps a margin of 4 on both sides: the second column starts at 140 and is
            // 200 wide, so its text runs from 144 to 336.
            CRect cell(left + 4, top, left + kColumnWidths[column] - 4, top + kRowHeight);
            const UINT align = column == 3 ? DT_RIGHT : DT_LEFT;
            dc.DrawText(texts[column].c_str(), -1, &cell,
                        align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            left += kColumnWidths[column];
        }
    };
    const std::string header[4] = {titles[0], titles[1], titles[2], titles[3]};
    drawRow(0, header, ::GetSysColor(COLOR_BTNFACE), 0x000000);
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        const ReportFileRow& r = m_rows[static_cast<size_t>(row)];
        const std::string texts[4] = {r.name, r.description, r.type, r.size};
        const bool selected = row == m_selected;
        // The header takes the first 20 pixels, so row 0 starts at 20 and row 1 at 40. COLORREF
        // holds blue in its high byte, which makes 0xD77800 a blue bar.
        drawRow((row + 1) * kRowHeight, texts, selected ? 0xD77800 : 0xFFFFFF,
                selected ? 0xFFFFFF : 0x000000);
    }
}

void CReportFileList::OnLButtonDown(UINT, CPoint point) {
    // The reverse of the placing in OnPaint: y = 45 gives 45 / 20 - 1 = 1, the second row. A click
    // on the header gives -1 and is dropped below, so it does not clear the selection.
    const int row = point.y / kRowHeight - 1;
    if (row >= 0 && row < static_cast<int>(m_rows.size())) Select(row);
}
