/*
 * Swaps a created font into a DC and back, keeping the displaced font in the record meanwhile.
 */
#include "media/display/TextFont.h"

void RestoreTextFont(TextFontRecord* record) {
    if (!record || !record->createdFont) return;
    // Deselected first, since a font must not be deleted while a DC holds it.
    SelectObject(record->dc, record->previousFont);
    DeleteObject(record->createdFont);
    record->createdFont = nullptr;
    record->previousFont = nullptr;
}

bool SetTextFont(TextFontRecord* record, COLORREF textColor, const LOGFONTA* font) {
    if (!record) return false;
    if (font) {
        // Restoring first keeps previousFont the DC's original across repeated changes.
        RestoreTextFont(record);
        if (HFONT made = CreateFontIndirectA(font)) {
            record->createdFont = made;
            record->previousFont = static_cast<HFONT>(SelectObject(record->dc, made));
        }
    }
    SetTextColor(record->dc, textColor);
    SetBkMode(record->dc, TRANSPARENT);
    return record->createdFont != nullptr;
}
