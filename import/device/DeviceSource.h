// One source a device import can copy from: a removable volume, a camera or a scanner.
#pragma once

#include <string>

inline constexpr int kSourceCamera = 1;
inline constexpr int kSourceScanner = 2;
inline constexpr int kSourceDrive = 4;
inline constexpr int kSourceWritable = 0x1000;
inline constexpr int kSourceCdrom = 0x2000;

// Labels are cut to this many bytes (never inside a UTF-8 sequence).
inline constexpr std::size_t kSourceLabelMax = 99;

struct DeviceSource {
    std::string label;  // "/media/u/CARD (Removable Drive)", a camera's model, "<product> (Scanner)"
    int flags = 0;
    int sortKey = 0;
    std::string root;      // drives: the mount point
    std::string deviceId;  // cameras: the port ("usb:001,007"); scanners: the SANE device name
    std::string model;     // cameras: the model libgphoto2 opens it as

    int Kind() const { return flags & (kSourceCamera | kSourceScanner | kSourceDrive); }
    bool Writable() const { return (flags & kSourceWritable) != 0; }
};

// The label cut to kSourceLabelMax bytes.
std::string LimitSourceLabel(std::string label);
