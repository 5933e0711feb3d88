// Quarter turns of a photo's file. JPEG files are decoded, turned and encoded again at quality 90 with the
// source's EXIF block. Other formats are not rotated yet: they fail and nothing is written.
#pragma once

// Writes the source turned by 90 degrees to the target (which may not be the source). 1 written, 0 failed.
int RotateImageFile(const char* source, const char* target, bool counterClockwise);

// The JPEG path of RotateImageFile. 1 written, 0 failed.
int RotateJpegFile(const char* source, bool counterClockwise, const char* target);
