// The window, view, map and update-check settings of Main.ini in the common data folder, with the shared
// colours of the panes. One instance, made at start-up and saved at exit by the application object.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/base/Types.h"

class CUIConfig {
  public:
    // Map position and zoom used when Main.ini has none and the user's nation is unknown.
    static constexpr double kDefaultLongitude = -122.1419;
    static constexpr double kDefaultLatitude = 37.4419;
    static constexpr int kDefaultZoom = 13;
    static constexpr int kMaxZoom = 21;
    static constexpr int kDefaultThumbSize = 132;
    static constexpr int kMinThumbSize = 48;
    static constexpr int kDefaultUpdateCheckDays = 3;
    // Longitude and latitude of "no position".
    static constexpr double kNoPosition = 360.0;

    // Builds the Main.ini path in the common data folder and reads the window and view keys of [UIConfig].
    // skinFolder is kept for the skinned popup menu together with its colours.
    explicit CUIConfig(std::string skinFolder = {});
    CUIConfig(const CUIConfig&) = delete;
    CUIConfig& operator=(const CUIConfig&) = delete;

    // Map position and zoom, the site texts, S3HTTPS and the update-check dates (once, when services start).
    void LoadStartupSettings();
    // Writes the window and view keys (FirstLaunch always "0"), then forgets the path.
    void Save();

    const std::string& IniPath() const { return m_iniPath; }

    // Shared colours (COLORREF).
    COLORREF m_browserBackColor;
    COLORREF m_listBackColor;
    COLORREF m_statusTextColor;
    // The skinned popup menu's frame, background, text and selection colours (COLORREF) and the skin folder,
    // for the skin library to take when it starts.
    std::array<COLORREF, 4> m_menuColors;
    std::string m_skinFolder;

    BOOL m_firstLaunch = 1;
    BOOL m_showAllTagIcon = 1;
    int m_mainWndWidth = 0;
    int m_mainWndHeight = 0;
    BOOL m_mainWndMax = 1;
    int m_mapSplitPosX = 0;
    int m_mapSplitPosY = 0;
    // Run-time words of the left view and the media browser, and the month-first date order; never stored.
    DWORD m_leftViewState = 0;
    DWORD m_browserState = 0;
    BOOL m_monthFirstDates = 0;
    int m_location = 0;  // 0 local library, 1 cloud library
    int m_tagMode0 = 1;  // browse category of the local library: 1 tags, 2 places, 3 dates
    int m_tagMode1 = 1;  // and of the cloud library
    int m_thumbSize = kDefaultThumbSize;
    double m_longitude = kNoPosition;
    double m_latitude = kNoPosition;
    int m_zoomLevel = -1;
    std::int64_t m_lastCheckUpdate = 0;
    int m_updateCheckDays = kDefaultUpdateCheckDays;
    // Site texts, each at most 49 bytes (the slot size less its terminator).
    std::string m_supportEmail;
    std::string m_companySite;
    BOOL m_s3Https = 1;
    // Last "move files" choice of the import-from-device dialog; for this run only.
    BOOL m_importMoveFiles = 0;

  private:
    void LoadWindowSettings();
    void LoadMapPosition();
    void LoadUpdateDates();

    std::string m_iniPath;
};

// Whether latitude and longitude make a position on the map (latitude -90..90, longitude -180..180).
bool IsValidPosition(double latitude, double longitude);
