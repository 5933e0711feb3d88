/*
 * Paints a scene, encodes it as JPEG in memory and splices an EXIF segment in behind the start
 * marker while writing the file. Encoding, the marker check and the EXIF step all come before the
 * output is opened, so a failure in them leaves an existing file at that path untouched.
 */
#include "tools/sample/SamplePicture.h"

#include <cstring>
#include <fstream>

#include "core/services/MemStream.h"
#include "media/files/exif/ExifInfo.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/ImgBlock.h"
#include "media/items/ImageItemExif.h"
#include "tools/sample/SampleExif.h"

namespace sample {

namespace {

constexpr int kQuality = 90;
constexpr char kStartOfImage[2] = {char(0xFF), char(0xD8)};

}  // namespace

bool WriteSamplePicture(const Scene& scene, const std::string& path) {
    Canvas canvas(kPictureWidth, kPictureHeight);
    scene.paint(canvas);
    const auto dib = canvas.ToDib();
    if (!dib) return false;

    CMemStream encoded(nullptr, 1024 * 1024);
    if (!WriteBlockAsJpeg(dib.get(), nullptr, kQuality, &encoded)) return false;
    const auto* bytes = reinterpret_cast<const char*>(encoded.GetData());
    const auto length = std::streamsize(encoded.Tell());
    // The first two bytes are skipped and written separately below, so they must be exactly the
    // start marker.
    if (length < 2 || std::memcmp(bytes, kStartOfImage, 2) != 0) return false;

    ImageItemExif exif;
    exif.exifInfo = MakeSampleExif(scene, kPictureWidth, kPictureHeight);
    const std::string app1 = exif.App1Segment();
    if (app1.empty()) return false;

    // The start of the image, our EXIF segment, then the encoder's segments after its own start.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(kStartOfImage, 2);
    file.write(app1.data(), std::streamsize(app1.size()));
    file.write(bytes + 2, length - 2);
    // Closing flushes the buffer, so the state tested next also covers a failed last write.
    file.close();
    return bool(file);
}

}  // namespace sample
