/*
 * Shows one medium's local picture date and its place as two clickable texts. SetMedia reads both
 * from the library, measures them and then has Layout set the rectangles that LinkAt tests; a
 * missing text leaves an empty rectangle, which cannot be hit. The raw picture time and the place
 * id are kept beside the texts, since clicks and detaching pass those on.
 */
#include "browse/lists/GeoTagStrip.h"

#include <cstdio>

#include "browse/model/CategoryView.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/db/PlaceTable.h"
#include "core/services/TextFormat.h"
#include "platform/base/Locale.h"
#include "shell/app/TextUtilities.h"

namespace {
constexpr size_t kMenuPlaceSize = 80;
constexpr int kGap = 3;
constexpr int kChineseLanguage = 4;

bool Inside(const RECT& r, CPoint point) {
    // The right and bottom edges do not count, so links that touch never both match; the first
    // test drops rectangles without width.
    return r.right > r.left && point.x >= r.left && point.x < r.right && point.y >= r.top &&
           point.y < r.bottom;
}
}  // namespace

std::string CGeotagStrip::FormatDate(const SYSTEMTIME& date, bool chinese) {
    char text[20];
    if (chinese)
        std::snprintf(text, sizeof text, "%d-%02d-%02d", date.wYear, date.wMonth, date.wDay);
    else
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.wMonth, date.wDay, date.wYear);
    return text;
}

void CGeotagStrip::SetMedia(MediaDb& library, bool cloud, std::int64_t mediaId) {
    m_hovered = -1;
    m_dateWidth = m_placeWidth = 0;
    m_placeId = 0;
    m_pictureTime = 0;
    m_dateText.clear();
    m_placeText.clear();
    SetPaneMedia(mediaId);
    auto* media = dynamic_cast<CMediaTable*>(library.GetTable("Tbl_Media", cloud));
    std::int64_t time = 0;
    if (mediaId > 0 && media && media->GetPictureTime(mediaId, &time)) {
        m_pictureTime = time;
        // A FILETIME holds the 64-bit time as two halves; the unsigned cast keeps the shift from
        // bringing in sign bits.
        FILETIME stored{static_cast<DWORD>(time & 0xFFFFFFFF), static_cast<DWORD>(std::uint64_t(time) >> 32)};
        FILETIME local{};
        SYSTEMTIME date{};
        if (FileTimeToLocalFileTime(&stored, &local) && FileTimeToSystemTime(&local, &date)) {
            // The low byte is taken as the language: 0x0804 and 0x0404 both give 4, while 0x0409
            // gives 9 and the month-first form.
            m_dateText = FormatDate(date, (GetSystemDefaultLangID() & 0xFF) == kChineseLanguage);
            m_dateWidth = MeasureLink(m_dateText.c_str());
        }
        std::int64_t placeId = 0;
        auto* places = dynamic_cast<CPlaceTable*>(library.GetTable("Tbl_Place", cloud));
        PlaceInfo place;
        // The place is kept only when the medium has a place id and that place can be read;
        // otherwise m_placeId stays 0 and there is nothing to detach.
        if (media->GetMediaTags(mediaId, nullptr, &placeId) && placeId > 0 && places &&
            GetPlaceInfo(&place, places, placeId)) {
            m_placeId = placeId;
            m_placeText = place.name + " (" + FormatCoordinatesText(place.longitude, place.latitude) + ")";
            m_placeWidth = MeasureLink(m_placeText.c_str());
        }
    }
    Layout();
    DrawAll();
}

void CGeotagStrip::Layout() {
    m_dateRect = m_placeRect = RECT{};
    int dateRight = 0;
    if (!m_dateText.empty()) {
        // A date 60 wide takes x 3 to 63 and the place starts at 66; without a date dateRight is 0
        // and the place starts at 3.
        m_dateRect = RECT{kGap, 0, kGap + m_dateWidth, m_height};
        dateRight = m_dateRect.right;
    }
    if (!m_placeText.empty())
        m_placeRect = RECT{dateRight + kGap, 0, dateRight + kGap + m_placeWidth, m_height};
}

int CGeotagStrip::LinkAt(CPoint point) const {
    if (Inside(m_dateRect, point)) return kDateLink;
    if (Inside(m_placeRect, point)) return kPlaceLink;
    return -1;
}

void CGeotagStrip::OnLinkClicked(int link) {
    if (link == kDateLink) Host().SwitchCategory(kDateCategory, m_pictureTime);
    if (link == kPlaceLink) Host().SwitchCategory(kPlaceCategory, m_placeId);
}

std::string CGeotagStrip::MenuText(int link) {
    if (link != kPlaceLink || m_placeText.empty()) return {};
    return "Detach '" + TruncateWithEllipsis(m_placeText, kMenuPlaceSize) + "' geotag";
}

void CGeotagStrip::DetachLink(int link) {
    if (link != kPlaceLink || !m_placeId || m_placeText.empty()) return;
    if (!Ask("Are you sure you want to detach the geotag '" + m_placeText + "' from this medium?")) return;
    Host().DetachFromMedia(kPlaceCategory, PaneMedia(), m_placeId);
}
