// The audio and video facts an upload stores with a cloud video as the last eight metadata values, read from
// the last one backwards: video codec id, frame rate, audio channel layout, sample rate, audio codec id,
// channels, bits and audio bit rate.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

#include "core/db/MediaRecord.h"

inline constexpr std::size_t kAVInfoFieldCount = 8;

// `pairs` holds more than kAVInfoFieldCount entries; `valueOf` gives an entry's value text.
template <typename Pairs, typename ValueOf>
void ParseAVInfoFields(const Pairs& pairs, ValueOf valueOf, MediaAVAttributes& av) {
    const auto value = [&](std::size_t fromLast) -> const std::string& {
        return valueOf(pairs[pairs.size() - 1 - fromLast]);
    };
    av.videoCodecId = std::atoi(value(0).c_str());
    av.fps = std::strtod(value(1).c_str(), nullptr);
    av.audioLayout = std::strtoll(value(2).c_str(), nullptr, 10);
    av.audioFreq = std::atoi(value(3).c_str());
    av.audioCodecId = std::atoi(value(4).c_str());
    av.audioChannels = std::atoi(value(5).c_str());
    av.audioBits = std::atoi(value(6).c_str());
    av.audioBitrate = std::atoi(value(7).c_str());
}
