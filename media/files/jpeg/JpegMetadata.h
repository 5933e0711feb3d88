// The metadata segments of a JPEG file (APPn and COM before the first scan): read from the bytes or the
// file, chosen to go with the picture into a rewritten file, and put in front of newly encoded data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct JpegSegment {
    uint8_t marker = 0;   // 0xE0 to 0xEF (APP0 to APP15) or 0xFE (COM)
    std::string payload;  // the bytes after the length field
};

// The APPn and COM segments up to the first start of scan, in file order. Stops quietly at the first
// malformed segment (the segments read so far are returned).
std::vector<JpegSegment> ReadJpegMetadata(const uint8_t* bytes, size_t size);

// The metadata segments of a JPEG file, read without the scans; empty when the file cannot be read or is not
// a JPEG.
std::vector<JpegSegment> ReadJpegFileMetadata(const char* path);

// The EXIF Orientation (1 to 8) of the first EXIF segment; 1 without one.
int OrientationOfSegments(const std::vector<JpegSegment>& segments);

// The EXIF Orientation (1 to 8) of a JPEG file; 1 when the file cannot be read, is not a JPEG or has none.
// Only the segments before the first scan are read.
int ReadJpegFileOrientation(const char* path);

// The segments that describe the picture and stay true when its pixels are rewritten: EXIF (marked upright
// at the new size), XMP, ICC profile, IPTC, comments and the rest. Left out are those the writer makes anew
// or that would become false: JFIF/JFXX (APP0), the multi-picture index (APP2 "MPF", whose offsets point
// past this picture) and the Adobe colour-transform marker (APP14).
std::vector<JpegSegment> SegmentsForRewrittenPicture(std::vector<JpegSegment> segments, int width,
                                                     int height);

// A complete JPEG with the segments put right after the encoded data's start of image. Empty when the
// encoded data does not start with a start-of-image marker or a segment is too long for its length field.
std::string InsertJpegSegments(const uint8_t* encoded, size_t size, const std::vector<JpegSegment>& segments);
