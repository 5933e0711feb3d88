// ffmpeg's trace of the parameter sets of a stream (-bsf:v trace_headers), and the fields of our records
// under the names the trace gives them, for comparing the two field by field.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/NalUnitReader.h"

namespace h264_test {

// One parameter set as ffmpeg traced it: field name -> value (repeated names such as delta_scale keep the
// last value; they are not compared by name).
using TracedFields = std::map<std::string, long long>;

struct Trace {
    std::vector<TracedFields> sps, pps;
};

// Reads the trace of the stream's own units (the copy ffmpeg prints first as "Extradata" is skipped).
Trace TraceHeaders(const std::string& file);

// Compares every traced field with ours. Fields this decoder does not read are listed as ignored (by
// prefix); an unknown name fails, so none is missed.
void CompareFields(const TracedFields& traced, const std::map<std::string, long long>& ours,
                   const std::vector<std::string>& ignored, const std::string& what);

std::map<std::string, long long> FieldsOf(const SeqParamSet& s, const NalUnit& unit);
std::map<std::string, long long> FieldsOf(const PicParamSet& p, const NalUnit& unit);

// Traced fields that the parsers do not keep.
extern const std::vector<std::string> kIgnoredSps;
extern const std::vector<std::string> kIgnoredPps;

}  // namespace h264_test
