#include "media/edit/ImageFileRotation.h"

#include <cstring>

#include "media/edit/BlockRotate.h"
#include "media/files/Factory.h"
#include "media/files/MediaFileType.h"
#include "media/items/ImageItem.h"

namespace {
constexpr int kRotatedJpegQuality = 90;
}  // namespace

int RotateImageFile(const char* source, const char* target, bool counterClockwise) {
    if (!source || !target || std::strcmp(source, target) == 0) return 0;
    if (MediaTypeFromExtension(source) == kMediaTypeJpeg)
        return RotateJpegFile(source, counterClockwise, target);
    return 0;
}

int RotateJpegFile(const char* source, bool counterClockwise, const char* target) {
    auto picture = LoadStillImageFitted(source, nullptr, -1, -1, kMediaTypeJpeg);
    if (!picture) return 0;
    auto rotated = RotateBlock90(picture.get(), counterClockwise);
    if (!rotated) return 0;
    picture.reset();
    CImageItem item(source);
    return item.SaveAsJpeg(rotated.get(), target, kRotatedJpegQuality) ? 1 : 0;
}
