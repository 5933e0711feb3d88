/*
 * Each entry point builds its own LibRaw processor, takes it as far as it needs and copies the
 * results into standard types, so no LibRaw object outlives a call. ReadInfo stops after opening
 * and a size computation. DecodePicture goes on through unpacking and processing to an in-memory
 * bitmap, whose rows go to the caller's sink. ReadThumbnail opens a derived processor, which looks
 * at the chosen thumbnail writer before anything is unpacked.
 */
#include "media/files/raw/RawDecoder.h"

#include <libraw/libraw.h>

#include <memory>
#include <new>

namespace rawdecode {
namespace {

// LibRaw allocates these images itself, so they must go back through its own static release
// function, not delete.
struct MemImageFree {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using MemImage = std::unique_ptr<libraw_processed_image_t, MemImageFree>;

// LibRaw calls this while it works; a non-zero result makes it stop with
// LIBRAW_CANCELLED_BY_CALLBACK. A null flag means the work cannot be cancelled.
int CancelCallback(void* data, LibRaw_progress /*stage*/, int /*iteration*/, int /*expected*/) {
    const auto* flag = static_cast<const std::atomic<int>*>(data);
    return flag && flag->load() != 0 ? 1 : 0;
}

bool IsCancelled(const std::atomic<int>* flag) {
    return flag && flag->load() != 0;
}

// The processor holds megabytes of tables; keep it off the stack.
std::unique_ptr<LibRaw> OpenProcessor(const char* path) {
    if (!path) return nullptr;
    std::unique_ptr<LibRaw> processor(new (std::nothrow) LibRaw(0));
    if (!processor || processor->open_file(path) != LIBRAW_SUCCESS) return nullptr;
    return processor;
}

// LibRaw that can tell which writer its thumbnail would go through. LibRaw 0.20 writes past its buffer when
// it unpacks a damaged layered thumbnail (found by fuzzing); cameras embed JPEG or plain RGB previews, so
// only those writers are let through and other thumbnails count as absent.
class ThumbnailProcessor : public LibRaw {
  public:
    ThumbnailProcessor() : LibRaw(0) {}
    // The writer is chosen during open_file, so ask after opening and before unpack_thumb.
    bool HasPlainThumbnail() const {
        return write_thumb == &ThumbnailProcessor::jpeg_thumb ||
               write_thumb == &ThumbnailProcessor::ppm_thumb ||
               write_thumb == &ThumbnailProcessor::ppm16_thumb;
    }
};

// The size test keeps readers inside LibRaw's buffer: 6000 x 4000 pixels of 3 samples need
// data_size to be at least 72,000,000. The cast makes the product a size_t.
bool ValidBitmap(const libraw_processed_image_t* image) {
    return image && image->type == LIBRAW_IMAGE_BITMAP && image->bits == 8 &&
           (image->colors == 1 || image->colors == 3) && image->width > 0 && image->height > 0 &&
           static_cast<size_t>(image->width) * image->height * image->colors <= image->data_size;
}

}  // namespace

bool ReadInfo(const char* path, RawInfo* info) {
    auto processor = OpenProcessor(path);
    if (!processor) return false;
    // These are stored before the step that can still fail, so after a false result `info` may be
    // partly filled.
    info->thumbnailWidth = processor->imgdata.thumbnail.twidth;
    info->thumbnailHeight = processor->imgdata.thumbnail.theight;
    // Works out the final picture size, rotation included, without decoding any pixels.
    if (processor->adjust_sizes_info_only() != LIBRAW_SUCCESS) return false;
    info->width = processor->imgdata.sizes.iwidth;
    info->height = processor->imgdata.sizes.iheight;
    info->bitsPerPixel = processor->imgdata.idata.colors * processor->imgdata.params.output_bps;
    return info->width > 0 && info->height > 0;
}

bool DecodePicture(const char* path, const std::atomic<int>* cancelFlag, int* width, int* height,
                   const RowSink& sink) {
    auto processor = OpenProcessor(path);
    if (!processor) return false;
    processor->set_progress_handler(CancelCallback, const_cast<std::atomic<int>*>(cancelFlag));
    if (processor->unpack() != LIBRAW_SUCCESS || IsCancelled(cancelFlag)) return false;
    // A non-fatal code still lets the picture through; fatal codes and a cancel end the decode
    // here.
    const int processed = processor->dcraw_process();
    if (LIBRAW_FATAL_ERROR(processed) || processed == LIBRAW_CANCELLED_BY_CALLBACK ||
        IsCancelled(cancelFlag)) {
        return false;
    }
    int error = 0;
    MemImage image(processor->dcraw_make_mem_image(&error));
    if (!ValidBitmap(image.get()) || IsCancelled(cancelFlag)) return false;
    *width = image->width;
    *height = image->height;
    // LibRaw packs the rows without padding, so 6000 pixels of 3 samples step by 18000 bytes. The
    // row pointers die with `image` on return, so the sink must copy what it keeps.
    const size_t rowBytes = static_cast<size_t>(image->width) * image->colors;
    for (int y = 0; y < image->height; ++y)
        sink(y, image->data + rowBytes * y, image->width, image->colors);
    return true;
}

bool ReadThumbnail(const char* path, Thumbnail* thumbnail) {
    *thumbnail = Thumbnail{};
    if (!path) return false;
    std::unique_ptr<ThumbnailProcessor> processor(new (std::nothrow) ThumbnailProcessor);
    if (!processor || processor->open_file(path) != LIBRAW_SUCCESS) return false;
    // From here on, true with kind None means the file opened but offers no usable thumbnail.
    if (!processor->HasPlainThumbnail()) return true;
    if (LIBRAW_FATAL_ERROR(processor->unpack_thumb())) return false;
    const libraw_thumbnail_t& thumb = processor->imgdata.thumbnail;
    if (!thumb.thumb || thumb.tlength == 0) return true;
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
        thumbnail->kind = ThumbnailKind::Jpeg;
        thumbnail->width = thumb.twidth;
        thumbnail->height = thumb.theight;
        // The JPEG is kept as embedded and not decoded here; `colors` stays 0 for this kind.
        thumbnail->bytes.assign(thumb.thumb, thumb.thumb + thumb.tlength);
        return true;
    }
    if (thumb.tformat != LIBRAW_THUMBNAIL_BITMAP) return true;
    int error = 0;
    MemImage image(processor->dcraw_make_mem_thumb(&error));
    if (!ValidBitmap(image.get())) return true;
    thumbnail->kind = ThumbnailKind::Bitmap;
    thumbnail->width = image->width;
    thumbnail->height = image->height;
    thumbnail->colors = image->colors;
    thumbnail->bytes.assign(image->data,
                            image->data + static_cast<size_t>(image->width) * image->height * image->colors);
    return true;
}

}  // namespace rawdecode
