// VISTRELLE_H264_AVX2: this build compiles the AVX2 kernel files for AVX2 (x86-64 with GCC or Clang; see
// h264/CMakeLists.txt), so their forms exist and the kernel tables may take them.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VISTRELLE_H264_AVX2 1
#endif
