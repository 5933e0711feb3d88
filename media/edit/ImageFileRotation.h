// Quarter turns of a photo's file. JPEG files are turned as they are shown (after their EXIF orientation)
// without decoding where the picture allows (JpegLosslessTransform), else decoded, turned and encoded again
// at the source's quality; either way the new file keeps the source's metadata with the EXIF orientation
// set to normal and the EXIF size swapped. PNG, BMP and single-frame GIF and TIFF files are decoded by the
// imaging kit (BMP by our own reader), turned and written in their own format by the kit's encoders.
// Animations, multi-page files and other formats are refused and nothing is written.
#pragma once

// What CanRotateImageFile tells.
inline constexpr int kRotatable = 0;
inline constexpr int kNotRotatable = 1;   // not a rotatable format, or the file cannot be read
inline constexpr int kSeveralFrames = 2;  // an animation or a multi-page file

// Whether RotateImageFile can turn the file, judged by its contents (not its extension).
int CanRotateImageFile(const char* path);

// Writes the source turned by 90 degrees to the target (which may not be the source). 1 written, 0 failed
// (the target is then not created).
int RotateImageFile(const char* source, const char* target, bool counterClockwise);

// The JPEG path of RotateImageFile. 1 written, 0 failed.
int RotateJpegFile(const char* source, bool counterClockwise, const char* target);
