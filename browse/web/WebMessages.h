// Messages the local web server posts to its target window (the map pane on top). lParam is 0 except for
// WM_MAP_ADDRESS, whose lParam carries an owned std::string (take it with platform::ui::AdoptPayload).
#pragma once

#include "platform/ui/WinUser.h"

inline constexpr UINT WM_MAP_ADDRESS = WM_USER + 1800;         // lParam: the address text, UTF-8
inline constexpr UINT WM_MAP_READY = WM_USER + 1801;           // wParam 0; 1 from the tag model
inline constexpr UINT WM_MAP_BOUNDS_CHANGED = WM_USER + 1802;  // wParam 0
inline constexpr UINT WM_MAP_MARKER_CLICKED = WM_USER + 1803;  // wParam: the place id (64-bit, above 0)
inline constexpr UINT WM_MAP_MARKER_MENU = WM_USER + 1804;     // posted by the geo map view itself
inline constexpr UINT WM_MAP_OPEN_MEDIA = WM_USER + 1805;      // wParam 0
inline constexpr UINT WM_MAP_FAILED = WM_USER + 1810;          // wParam 0: page missing; 1: script error

// Sent (not posted) by a page view to its owner popup. lParam: a temporary NUL-terminated text, or null.
inline constexpr UINT WM_PAGEVIEW_SET_TITLE = WM_USER + 1811;
// wParam: enabled (1) or not (0); lParam: kPageViewForward or kPageViewBack.
inline constexpr UINT WM_PAGEVIEW_NAV_STATE = WM_USER + 1812;
inline constexpr LPARAM kPageViewForward = 1;
inline constexpr LPARAM kPageViewBack = 2;
