// The file name an export stores a file under when the name it should have is longer than the file system
// takes: the local export and the cloud export give such a file the same name.
#pragma once

#include <string>

// `name` (a file name, or a path whose last component is the file name) when its last component fits in
// NAME_MAX bytes; else that component becomes "tmp" followed by the name's extension (none when the extension
// alone would not fit). The result never ends inside a UTF-8 sequence: nothing is cut out of a name.
std::string StorableName(const std::string& name);

// "<stem> NNN<extension>" (NNN the number in at least three digits), the stem cut back at a character
// boundary so that the whole fits in NAME_MAX bytes: a taken name near the limit still gets a free name that
// the file system takes.
std::string NumberedName(const std::string& stem, int number, const std::string& extension);
