// IPTC texts (captions, keywords, credits) that image editors keep in the APP13 segment of a JPEG, inside
// its "8BIM" resource 0x0404.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CByteStream;

// The fields in their order, with the application-record dataset that fills each.
enum class IptcField {
    ByLine,                 // 80
    ByLineTitle,            // 85
    Credit,                 // 110
    Source,                 // 115
    WriterEditor,           // 122
    Caption,                // 120
    Headline,               // 105
    SpecialInstructions,    // 40
    ObjectName,             // 5
    DateCreated,            // 55
    City,                   // 90
    ProvinceState,          // 95
    Country,                // 101
    TransmissionReference,  // 103
    Category,               // 15
    SupplementalCategory,   // 20, repeats joined with one blank
    Keywords,               // 25, repeats joined with one blank
    CopyrightNotice,        // 116
};
inline constexpr int kIptcFieldCount = 18;

class CIptcInfo {
  public:
    // Reads the APP13 segment of the JPEG on `stream` into `info`. 1 once an APP13 segment was read (even one
    // without IPTC data); 0 when the file has none, it comes too late (after the tables or the scan), or
    // memory runs out.
    static int Load(CByteStream* stream, CIptcInfo* info);
    void Free();

    // The field's text, or null when the file has none.
    const char* Text(IptcField field) const;

    std::array<std::optional<std::string>, kIptcFieldCount> texts;
    int32_t payloadStart = 0;
    int32_t payloadEnd = 0;
};

// Moves the stream to the APP13 payload and returns its length; 0 when there is none before the first DQT or
// SOS segment, or the markers run out.
int FindApp13Segment(CByteStream* stream);

// Finds the IPTC block (resource 0x0404) in an APP13 payload: its offset and length (cut to the payload).
// False when there is none.
bool FindIptcResource(const uint8_t* payload, size_t size, size_t* offset, size_t* length);
