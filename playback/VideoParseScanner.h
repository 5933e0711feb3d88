// The video parse's reading through the FFmpeg video source: one open of its own per video, whose reads are
// recorded by that open's recorder alone.
#pragma once

#include "cloud/worker/VideoParseJob.h"

class CVideoParseScanner : public cloud::VideoScanner {
  public:
    std::optional<cloud::ParsedVideo> Scan(const std::string& path,
                                           const std::atomic<bool>& cancelled) override;
};
