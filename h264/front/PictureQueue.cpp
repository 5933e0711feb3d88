/*
 * Copies the state that passes between pictures in decode order, and fills the queue's records
 * with owned slice bytes. CarryOf and ApplyCarry mirror each other: a field added to PictureCarry
 * must be handled in both, or a picture decoded again would start from a different state.
 */
#include "h264/front/PictureQueue.h"

#include <algorithm>

PictureCarry CarryOf(const DecodingContext& context) {
    PictureCarry carry;
    carry.slice = context.slice;
    carry.decodeCounter = context.decodeCounter;
    carry.PrevRefFrameNum = context.PrevRefFrameNum;
    carry.lastFieldStore = context.lastFieldStore;
    carry.lastWasBottomField = context.lastWasBottomField;
    return carry;
}

void ApplyCarry(const PictureCarry& carry, DecodingContext& context) {
    context.slice = carry.slice;
    context.decodeCounter = carry.decodeCounter;
    context.PrevRefFrameNum = carry.PrevRefFrameNum;
    context.lastFieldStore = carry.lastFieldStore;
    context.lastWasBottomField = carry.lastWasBottomField;
}

void QueuedPicture::NoteSliceKind(int32_t slice_type, int32_t field_pic_flag) {
    // The summary the slice context keeps (B wins, else the lowest type), which chooses the filter's mode.
    deblockMode =
        slice_type == kSliceB || deblockMode == kSliceB ? kSliceB : std::min(deblockMode, slice_type);
    // One field slice clears this for the rest of the picture.
    frameRows = frameRows && field_pic_flag == 0;
}

void QueuedPicture::Append(const uint8_t* payload, int32_t payloadSize, int32_t nal_unit_type,
                           int32_t nal_ref_idc, int64_t accessUnit) {
    // Slots past sliceCount keep buffers from earlier pictures, so a new slot is added only when
    // all are in use.
    if (static_cast<size_t>(sliceCount) == slices.size()) slices.emplace_back();
    QueuedSlice& slice = slices[static_cast<size_t>(sliceCount++)];
    // A negative size counts as empty. When a 1000-byte payload forces growth, the buffer becomes
    // 1000 + 500 + 256 = 1756 bytes, enough for later payloads of up to 1500.
    const size_t size = static_cast<size_t>(std::max(payloadSize, 0));
    // The buffer only grows, so a steady stream allocates nothing; the padding is zeroed every time.
    if (slice.bytes.size() < size + kPadding) slice.bytes.resize(size + size / 2 + kPadding);
    std::copy_n(payload, size, slice.bytes.begin());
    // A reused buffer may hold an older, longer slice here.
    std::fill_n(slice.bytes.begin() + static_cast<ptrdiff_t>(size), kPadding, uint8_t{0});
    slice.payloadSize = static_cast<int32_t>(size);
    slice.nal_unit_type = nal_unit_type;
    slice.nal_ref_idc = nal_ref_idc;
    slice.accessUnit = accessUnit;
}
