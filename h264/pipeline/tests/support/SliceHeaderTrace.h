// ffmpeg's trace of the slice headers of a stream (-bsf:v trace_headers), and the syntax elements of our
// slice header record in the order and under the names of the trace.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceHeader.h"

namespace h264_test {

using Elements = std::vector<std::pair<std::string, long long>>;

// The syntax elements of each slice header in the trace, in order (the alignment bits before the slice
// data are not the header's).
std::vector<Elements> TraceSliceHeaders(const std::string& file);

// The header's elements in the order of 7.3.3, named as the trace names them.
Elements ElementsOf(const SliceHeader& h, const SeqParamSet& sps, const PicParamSet& pps);

}  // namespace h264_test
