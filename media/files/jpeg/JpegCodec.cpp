/*
 * Connects libjpeg to a CByteStream and makes its fatal errors leave by longjmp. The install
 * functions fill in the library's manager structs, and libjpeg then calls back here when its input
 * buffer runs empty, its output buffer runs full or something fails. Each callback casts the
 * library's pointer back to the larger struct, which works because the library's part is its first
 * member. The error manager must be in place before the codec object is created, since the other
 * two allocate from that object's pools and a failed allocation ends in error_exit.
 */
#include "media/files/jpeg/JpegCodec.h"

#include <jerror.h>

#include "core/services/ByteStream.h"

namespace {

void ThrowingErrorExit(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->lastMessage);
    // The failed object returns to the idle state with its pools released; the owner destroys it again
    // harmlessly.
    jpeg_destroy(cinfo);
    // libjpeg requires that error_exit does not return. The value 1 makes the setjmp in Guarded
    // take its failure branch.
    std::longjmp(error->jump, 1);
}

// Takes the place of the library's printing to stderr. Each message overwrites the one before, so
// only the latest can be read.
void KeepMessage(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->lastMessage);
}

struct StreamSource {
    jpeg_source_mgr pub;
    CByteStream* stream;
    JOCTET* buffer;
    boolean startOfFile;
};

void InitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<StreamSource*>(cinfo->src)->startOfFile = TRUE;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    int count = source->stream->Read(source->buffer, kJpegInputBufferSize);
    if (count <= 0) {
        // ERREXIT does not return here, so the warning path below runs only when an earlier read
        // gave data.
        if (source->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // An inserted end-of-image marker ends the picture where the data ends.
        source->buffer[0] = JOCTET(0xFF);
        source->buffer[1] = JOCTET(JPEG_EOI);
        count = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = size_t(count);
    source->startOfFile = FALSE;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    // A skip longer than the buffer drops whole buffers: with 100 bytes left and a count of 300,
    // one refill follows and the pointer then moves 200 bytes in. After the end of the data each
    // refill gives two bytes, so the loop still ends.
    while (count > long(source->pub.bytes_in_buffer)) {
        count -= long(source->pub.bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    source->pub.next_input_byte += size_t(count);
    source->pub.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

struct StreamDestination {
    jpeg_destination_mgr pub;
    CByteStream* stream;
    JOCTET* buffer;
};

void InitDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<StreamDestination*>(cinfo->dest);
    // The image pool is released when the image is finished or aborted, so the buffer is allocated
    // afresh for each one.
    destination->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_IMAGE, kJpegOutputBufferSize));
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kJpegOutputBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<StreamDestination*>(cinfo->dest);
    // The whole buffer is written without looking at free_in_buffer, because the library calls
    // this only when the buffer is full.
    if (destination->stream->Write(destination->buffer, kJpegOutputBufferSize) != kJpegOutputBufferSize)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kJpegOutputBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<StreamDestination*>(cinfo->dest);
    // The last piece is usually partial: with 4000 bytes still free, 96 are written.
    const int pending = int(kJpegOutputBufferSize - destination->pub.free_in_buffer);
    if (pending > 0 && destination->stream->Write(destination->buffer, pending) != pending)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

void InstallThrowingErrorExit(JpegErrorManager* error) {
    jpeg_std_error(&error->pub);
    error->pub.error_exit = ThrowingErrorExit;
    error->pub.output_message = KeepMessage;
    error->failed = false;
}

void InstallStreamSource(j_decompress_ptr cinfo, CByteStream* stream) {
    // A second install on the same codec object reuses the struct and buffer, which live in the
    // permanent pool until the object is destroyed.
    if (!cinfo->src) {
        auto* source = static_cast<StreamSource*>(
            (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_PERMANENT, sizeof(StreamSource)));
        source->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_PERMANENT, kJpegInputBufferSize));
        cinfo->src = &source->pub;
    }
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInputBuffer;
    source->pub.skip_input_data = SkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    source->stream = stream;
    // Zero bytes in the buffer make the library call FillInputBuffer at its first read.
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
}

void InstallStreamDestination(j_compress_ptr cinfo, CByteStream* stream) {
    // Only the struct is allocated here; InitDestination adds the buffer when compression starts.
    if (!cinfo->dest) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>(
            (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_PERMANENT, sizeof(StreamDestination)));
    }
    auto* destination = reinterpret_cast<StreamDestination*>(cinfo->dest);
    destination->pub.init_destination = InitDestination;
    destination->pub.empty_output_buffer = EmptyOutputBuffer;
    destination->pub.term_destination = TermDestination;
    destination->stream = stream;
}
