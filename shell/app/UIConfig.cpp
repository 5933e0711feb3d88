/*
 * Loads the program's settings from one INI file in two stages and writes part of them back. The
 * constructor finds the path and reads the window and view keys; LoadStartupSettings later adds
 * the map position, site texts and update-check values. Values out of range are replaced by
 * defaults while loading. Save needs LoadStartupSettings to have run, or it stores the "no
 * position" markers over the saved map position, and it works once because it clears the path.
 */
#include "shell/app/UIConfig.h"

#include <ctime>

#include "core/services/IniSettings.h"
#include "core/services/NationLocation.h"
#include "platform/base/Win32.h"
#include "platform/ui/WinUser.h"
#include "shell/app/AppFolders.h"
#include "shell/app/SiteSettings.h"

namespace {

constexpr const char* kUiSection = "UIConfig";
constexpr const char* kMainSection = "Main";

// Red goes in the low byte, as COLORREF has it: Rgb(82, 92, 109) gives 0x6D5C52.
constexpr COLORREF Rgb(int r, int g, int b) {
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// Any non-zero number counts as set, so a stored 2 reads as 1.
BOOL ReadFlag(const char* section, const char* key, int defaultValue, const std::string& file) {
    return GetPrivateProfileIntA(section, key, defaultValue, file.c_str()) != 0 ? 1 : 0;
}

// The API returns an unsigned value; the cast turns a default such as the -1 of ZoomLevel back
// into a negative number.
int ReadInt(const char* section, const char* key, int defaultValue, const std::string& file) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, file.c_str()));
}

}  // namespace

// The limits themselves are valid, and a NaN fails the comparisons, so it counts as no position.
bool IsValidPosition(double latitude, double longitude) {
    return latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0;
}

CUIConfig::CUIConfig(std::string skinFolder)
    : m_browserBackColor(Rgb(230, 230, 230)),
      m_listBackColor(Rgb(240, 240, 240)),
      m_statusTextColor(Rgb(82, 92, 109)),
      m_menuColors{Rgb(165, 180, 202), Rgb(254, 254, 254), Rgb(82, 92, 115), Rgb(60, 60, 60)},
      m_skinFolder(std::move(skinFolder)),
      m_iniPath(GetIniPath("Main.ini", true, true)) {
    LoadWindowSettings();
}

void CUIConfig::LoadWindowSettings() {
    m_firstLaunch = ReadFlag(kUiSection, "FirstLaunch", 1, m_iniPath);
    m_showAllTagIcon = ReadFlag(kUiSection, "ShowAllTagIcon", 1, m_iniPath);
    m_mainWndWidth = ReadInt(kUiSection, "MainWndWidth", 0, m_iniPath);
    m_mainWndHeight = ReadInt(kUiSection, "MainWndHeight", 0, m_iniPath);
    // One missing or non-positive size discards both, so width and height come from the same
    // source.
    if (m_mainWndWidth <= 0 || m_mainWndHeight <= 0) {
        // The full-screen client area with its caption: the window covers the work area.
        m_mainWndWidth = GetSystemMetrics(SM_CXFULLSCREEN);
        m_mainWndHeight = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    }
    m_mainWndMax = ReadFlag(kUiSection, "MainWndMax", 1, m_iniPath);
    m_location = ReadInt(kUiSection, "Location", 0, m_iniPath);
    m_tagMode0 = ReadInt(kUiSection, "TagMode0", 1, m_iniPath);
    m_tagMode1 = ReadInt(kUiSection, "TagMode1", 1, m_iniPath);
    m_thumbSize = ReadInt(kUiSection, "ThumbSize", kDefaultThumbSize, m_iniPath);
    // A size that is too small goes to the default, not to the minimum: 40 becomes 132, while 48
    // stays.
    if (m_thumbSize < kMinThumbSize) m_thumbSize = kDefaultThumbSize;
}

void CUIConfig::LoadStartupSettings() {
    LoadMapPosition();
    m_supportEmail = ReadSiteText("SupportEmail", kDefaultSupportEmail);
    m_companySite = ReadSiteText("CompanySite", kDefaultCompanySite);
    m_s3Https = ReadFlag(kMainSection, "S3HTTPS", 1, m_iniPath);
    LoadUpdateDates();
}

void CUIConfig::LoadMapPosition() {
    // kNoPosition (360) lies outside both ranges, so if either key is missing the check below
    // rejects the pair, and a stored half is never combined with a fallback half.
    m_longitude = ReadIniDouble(kNoPosition, m_iniPath.c_str(), "Longitude");
    m_latitude = ReadIniDouble(kNoPosition, m_iniPath.c_str(), "Latitude");
    if (!IsValidPosition(m_latitude, m_longitude)) {
        double latitude = 0.0;
        double longitude = 0.0;
        if (GetNationLocation(&latitude, &longitude) && IsValidPosition(latitude, longitude)) {
            m_latitude = latitude;
            m_longitude = longitude;
        } else {
            m_latitude = kDefaultLatitude;
            m_longitude = kDefaultLongitude;
        }
    }
    m_zoomLevel = ReadInt(kUiSection, "ZoomLevel", -1, m_iniPath);
    // Both a missing key (-1) and a level above 21 end at 13; the level is not clamped to the
    // nearest limit.
    if (m_zoomLevel < 0 || m_zoomLevel > kMaxZoom) m_zoomLevel = kDefaultZoom;
}

void CUIConfig::LoadUpdateDates() {
    m_lastCheckUpdate = ReadIniInt64("LastCheckUpdate", m_iniPath.c_str());
    // A check dated now or later (a clock set back) would hold off the next check: make it due.
    if (m_lastCheckUpdate >= static_cast<std::int64_t>(std::time(nullptr))) m_lastCheckUpdate = 0;
    m_updateCheckDays = ReadInt(kMainSection, "UpdateCheckDays", kDefaultUpdateCheckDays, m_iniPath);
    if (m_updateCheckDays <= 0) m_updateCheckDays = kDefaultUpdateCheckDays;
}

void CUIConfig::Save() {
    if (m_iniPath.empty()) return;
    const char* file = m_iniPath.c_str();
    // Written whatever m_firstLaunch holds, so the next start no longer counts as the first.
    WritePrivateProfileStringA(kUiSection, "FirstLaunch", "0", file);
    WritePrivateProfileStringA(kUiSection, "ShowAllTagIcon", m_showAllTagIcon ? "1" : "0", file);
    WriteIniInt(file, kUiSection, "MainWndWidth", m_mainWndWidth);
    WriteIniInt(file, kUiSection, "MainWndHeight", m_mainWndHeight);
    WritePrivateProfileStringA(kUiSection, "MainWndMax", m_mainWndMax ? "1" : "0", file);
    WriteIniInt(file, kUiSection, "ThumbSize", m_thumbSize);
    WriteIniInt(file, kUiSection, "TagMode0", m_tagMode0);
    WriteIniInt(file, kUiSection, "TagMode1", m_tagMode1);
    WriteIniInt(file, kUiSection, "Location", m_location);
    WriteIniDouble(m_longitude, file, "Longitude");
    WriteIniDouble(m_latitude, file, "Latitude");
    WriteIniInt(file, kUiSection, "ZoomLevel", m_zoomLevel);
    // Must stay last, since `file` points into this string. Afterwards a second Save returns at
    // once and IniPath() is empty.
    m_iniPath.clear();
}
