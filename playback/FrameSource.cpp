/*
 * Compares two frame format records field by field with a tolerance for the frame rate: 29.97 and
 * 30 match, 25 and 25.2 do not.
 */
#include "playback/FrameSource.h"

#include <cmath>

bool FormatRecordsEqual(const FrameFormat& a, const FrameFormat& b) {
    return a.width == b.width && a.height == b.height && a.reserved == b.reserved && a.spare == b.spare &&
           a.one == b.one && a.two == b.two && a.outputFormat == b.outputFormat &&
           a.sampleRate == b.sampleRate && a.bitsPerSample == b.bitsPerSample && a.channels == b.channels &&
           a.audioBits == b.audioBits && std::fabs(a.frameRate - b.frameRate) <= 0.1;
}
