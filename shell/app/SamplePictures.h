// The sample library's pictures at the first start: copied out of the program folder into a folder of the
// user's own, so that the library never points into the program folder (a sample sent to the Trash or
// edited then changes the user's copy, never the installed program).
#pragma once

#include <string>

// "<the user's pictures folder>/Vistrelle samples".
std::string SamplePicturesFolder();

// Copies the files of `programSamples` into `destination` (made when missing; files already there are kept)
// with their modification times. The folder the library's sample media should name: `destination` when every
// file is there, else `programSamples`, whose pictures at least exist.
std::string CopySamplePictures(const std::string& programSamples, const std::string& destination);
