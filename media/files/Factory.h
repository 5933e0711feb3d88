// Factories that pick a reader by type code and return a decoded picture fitted into a box. Every one returns
// null on failure and never shows a message.
#pragma once

#include <cstdint>
#include <memory>

#include "media/files/MediaFile.h"
#include "media/files/MediaFileType.h"

class CDIB;
class CDDrawDisplay;

// A new reader for a still code whose format has a CMediaFile reader built here (BMP, JPEG, and the other
// formats as their readers exist); null for every other code.
std::unique_ptr<CMediaFile> CreateStillReader(MediaFileType code);

// The code a media object is made for: a negative code is found from the path (still first, then video);
// -1 when the path has no usable extension (null, none, or a bare dot) or the extension is unknown.
MediaFileType ResolveMediaObjectType(MediaFileType code, const char* path);

// A 32-bit picture of any still type fitted into (width, height); a negative code is found from the path.
std::unique_ptr<CDIB> LoadStillImageFitted(const char* path, const CancelFlag* cancelFlag, int width,
                                           int height, MediaFileType code);

// The embedded preview of a PSD (3) or camera RAW file (48 to 95), 32 bits, fitted into the box; null for
// every other type.
std::unique_ptr<CImgBlock> LoadEmbeddedPreview(const char* path, int width, int height, MediaFileType code);

// A camera RAW picture fitted into the box (the embedded thumbnail when it covers the box).
std::unique_ptr<CDIB> LoadRawImageFitted(const char* path, int width, int height, int bitsPerPixel,
                                         const CancelFlag* cancelFlag);

// Reads an opened reader into a picture fitted into the box (never enlarged); a box side below 1 gives the
// full size. A picture with alpha is flattened over 0xE6E6E6.
std::unique_ptr<CDIB> ReadMediaFileFitted(CMediaFile* file, int width, int height, int bitsPerPixel);

// A picture decoded by the imaging layer (PNG, GIF, TIF, ...). A negative *width asks for the full size.
// On success width, height and bitsPerPixel receive the picture's own size and depth.
std::unique_ptr<CImgBlock> LoadGdiplusImageFitted(const char* path, int* width, int* height,
                                                  int* bitsPerPixel, CDDrawDisplay* display,
                                                  uint32_t background);
