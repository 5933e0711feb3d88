// The geotag strip of the related-tags pane: the medium's picture date and, when it has one, its place with
// coordinates, as links. A click on the date shows that day in the dates category, a click on the place
// that place in the places category; a right click on the place offers to detach it, which asks first.
#pragma once

#include <cstdint>
#include <string>

#include "browse/lists/TagStripBase.h"
#include "platform/base/FileTime.h"

class MediaDb;

class CGeotagStrip : public CLinkStrip {
  public:
    enum Link { kDateLink = 0, kPlaceLink = 1 };

    using CLinkStrip::CLinkStrip;

    // Reads the medium's picture date and place from the library shown (id 0 or less: none).
    void SetMedia(MediaDb& library, bool cloud, std::int64_t mediaId);
    void Layout() override;
    const std::string& DateText() const { return m_dateText; }
    const std::string& PlaceText() const { return m_placeText; }
    std::int64_t PlaceId() const { return m_placeId; }

    // "2010-05-03" on a system of Chinese language, else "05/03/2010".
    static std::string FormatDate(const SYSTEMTIME& date, bool chinese);

  protected:
    int LinkAt(CPoint point) const override;
    int LinkCount() const override { return 2; }
    RECT LinkRect(int link) const override { return link == kDateLink ? m_dateRect : m_placeRect; }
    std::string LinkText(int link) override { return link == kDateLink ? m_dateText : m_placeText; }
    void OnLinkClicked(int link) override;
    std::string MenuText(int link) override;
    void DetachLink(int link) override;

  private:
    std::int64_t m_pictureTime = 0;
    std::int64_t m_placeId = 0;
    std::string m_dateText;
    std::string m_placeText;
    int m_dateWidth = 0;
    int m_placeWidth = 0;
    RECT m_dateRect{};
    RECT m_placeRect{};
};
