#include <cassert>
#include <cstring>

#include "h264/front/DecodedPicture.h"

namespace {

constexpr int kLumaMargin = 32;
constexpr int kChromaMargin = 16;
// Rows above and below a field view of its own (as far as a frame plane's margin reaches at half the rows):
// the frame's margin rows hold the frame's edge rows, not a field's.
constexpr int kLumaFieldMarginRows = 20;
constexpr int kChromaFieldMarginRows = 12;

// The margin rows of one field view's plane, above and below, each with its side columns.
size_t FieldMarginBytes(int width, int margin, int marginRows) {
    return BlockCarver::Rounded(static_cast<size_t>(width + 2 * margin) * 2 *
                                static_cast<size_t>(marginRows));
}

// The margin rows of both field views of a frame: luma, Cb and Cr of the top field, then of the bottom field.
size_t FieldMarginsBytes(const PictureGeometry& g) {
    return 2 * (FieldMarginBytes(g.width, kLumaMargin, kLumaFieldMarginRows) +
                2 * FieldMarginBytes(g.chromaWidth, kChromaMargin, kChromaFieldMarginRows));
}

// Sets a picture's sizes for the geometry: a field view has half the frame's rows.
void SizePicture(DecodedPicture& picture, int32_t structure, const PictureGeometry& g) {
    const int32_t fieldDivisor = structure == 0 ? 1 : 2;
    picture.Structure = structure;
    picture.Width = g.width;
    picture.Height = g.height / fieldDivisor;
    picture.ChromaWidth = g.chromaWidth;
    picture.ChromaHeight = g.chromaHeight / fieldDivisor;
    picture.LumaStride = g.width + 2 * kLumaMargin;
    picture.ChromaStride = g.chromaWidth + 2 * kChromaMargin;
}

// The rows of a plane's table as they are (a frame).
template <class T>
bool ViewRows(RowTable<T>& view, const RowTable<T>& rows) {
    if (!view.Allocate(rows.First(), rows.End() - rows.First())) return false;
    for (int r = rows.First(); r < rows.End(); ++r)
        view.Row(r) = rows[r];
    return true;
}

// A field view of a frame plane: field row r is frame row 2r + parity; its `marginRows` rows above and
// below are the next rows of `margins` (each `width` samples with `margin` columns on each side).
bool FieldViewRows(RowTable<uint8_t>& view, const RowTable<uint8_t>& frameRows, int frameHeight, int parity,
                   int width, int margin, int marginRows, BlockCarver& margins) {
    const int fieldHeight = frameHeight / 2;
    const size_t stride = static_cast<size_t>(width + 2 * margin);
    uint8_t* block = margins.Take<uint8_t>(stride * 2 * static_cast<size_t>(marginRows));
    if (!block || !view.Allocate(-marginRows, fieldHeight + 2 * marginRows)) return false;
    for (int r = 0; r < marginRows; ++r) {
        view.Row(-marginRows + r) = block + stride * static_cast<size_t>(r) + static_cast<size_t>(margin);
        view.Row(fieldHeight + r) =
            block + stride * static_cast<size_t>(marginRows + r) + static_cast<size_t>(margin);
    }
    for (int r = 0; r < fieldHeight; ++r)
        view.Row(r) = frameRows[2 * r + parity];
    return true;
}

// Motion rows of a field view: `rowsPerGroup` field rows of one parity follow each other in a group of twice
// as many frame rows (8x8 rows in pairs of 4, 4x4 rows in fours of 8, macroblock rows one by one).
template <class T>
bool ViewMotionRows(RowTable<T>& view, const Array2D<T>& frame, int rowsPerGroup, int parity) {
    const int fieldRows = frame.Rows() / 2;
    if (!view.Allocate(0, fieldRows)) return false;
    for (int r = 0; r < fieldRows; ++r) {
        view.Row(r) = frame[2 * rowsPerGroup * (r / rowsPerGroup) + r % rowsPerGroup + parity * rowsPerGroup];
    }
    return true;
}

template <class T>
bool FrameRows(RowTable<T>& view, const Array2D<T>& frame) {
    if (!view.Allocate(0, frame.Rows())) return false;
    for (int r = 0; r < frame.Rows(); ++r)
        view.Row(r) = frame[r];
    return true;
}

// Row 0 of the picture's planes and their row distances, from its tables.
void NoteEvenRows(DecodedPicture& picture) {
    picture.LumaRow0 = picture.Luma[0];
    picture.CbRow0 = picture.Cb[0];
    picture.CrRow0 = picture.Cr[0];
    picture.LumaRowStep = static_cast<int32_t>(picture.Luma[1] - picture.Luma[0]);
    picture.ChromaRowStep = static_cast<int32_t>(picture.Cb[1] - picture.Cb[0]);
}

bool AllocateFrame(DecodedPicture& frame, const PictureGeometry& g) {
    frame.storage = std::make_unique<PictureStorage>();
    PictureStorage& s = *frame.storage;
    const int w8 = g.width / 8, h8 = g.height / 8, w4 = g.width / 4, h4 = g.height / 4;
    const int wMb = g.width / 16, hMb = g.height / 16;
    // The frame planes and motion arrays share one block: a picture writes all of them, and one mapping is
    // backed by huge pages where separate smaller blocks would fault page by page.
    const size_t bytes = Plane::Bytes(g.height, g.width, kLumaMargin) +
                         2 * Plane::Bytes(g.chromaHeight, g.chromaWidth, kChromaMargin) +
                         Array2D<uint8_t>::Bytes(hMb, wMb) +
                         2 * (Array2D<int8_t>::Bytes(h8, w8) + Array2D<int32_t>::Bytes(h8, w8) +
                              Array2D<int32_t>::Bytes(h4, w4)) +
                         (g.withFields ? FieldMarginsBytes(g) : 0);
    s.block = AllocAlignedArray<uint8_t>(bytes);
    BlockCarver carver(s.block.get(), bytes);
    bool ok = s.block && s.luma.Allocate(g.height, g.width, kLumaMargin, &carver) &&
              s.cb.Allocate(g.chromaHeight, g.chromaWidth, kChromaMargin, &carver) &&
              s.cr.Allocate(g.chromaHeight, g.chromaWidth, kChromaMargin, &carver) &&
              s.fieldMb.Allocate(hMb, wMb, &carver);
    for (int list = 0; ok && list < 2; ++list) {
        ok = s.refIdx[list].Allocate(h8, w8, &carver) && s.refId[list].Allocate(h8, w8, &carver) &&
             s.mv[list].Allocate(h4, w4, &carver);
    }
    if (ok && g.withFields) {
        const size_t marginBytes = FieldMarginsBytes(g);
        s.fieldMargins = carver.Take<uint8_t>(marginBytes);
        s.fieldMarginBytes = marginBytes;
        ok = s.fieldMargins != nullptr;
    }
    ok = ok && ViewRows(frame.Luma, s.luma.Rows()) && ViewRows(frame.Cb, s.cb.Rows()) &&
         ViewRows(frame.Cr, s.cr.Rows()) && FrameRows(frame.FieldMb, s.fieldMb);
    for (int list = 0; ok && list < 2; ++list) {
        ok = FrameRows(frame.RefIdx[list], s.refIdx[list]) && FrameRows(frame.RefId[list], s.refId[list]) &&
             FrameRows(frame.Mv[list], s.mv[list]);
    }
    frame.MbType = AllocAlignedArray<uint8_t>(static_cast<size_t>(wMb) * hMb);
    if (ok) NoteEvenRows(frame);
    return ok && frame.MbType;
}

bool AllocateFieldView(DecodedPicture& field, const DecodedPicture& frame, const PictureGeometry& g) {
    const PictureStorage& s = *frame.storage;
    const int parity = field.Structure - 1;
    // Each field's margin rows follow those of the field before it in the frame's block.
    BlockCarver margins(s.fieldMargins, s.fieldMarginBytes);
    if (parity == 1) margins.Take<uint8_t>(s.fieldMarginBytes / 2);
    bool ok = FieldViewRows(field.Luma, s.luma.Rows(), g.height, parity, g.width, kLumaMargin,
                            kLumaFieldMarginRows, margins) &&
              FieldViewRows(field.Cb, s.cb.Rows(), g.chromaHeight, parity, g.chromaWidth, kChromaMargin,
                            kChromaFieldMarginRows, margins) &&
              FieldViewRows(field.Cr, s.cr.Rows(), g.chromaHeight, parity, g.chromaWidth, kChromaMargin,
                            kChromaFieldMarginRows, margins) &&
              ViewMotionRows(field.FieldMb, s.fieldMb, 1, parity);
    for (int list = 0; ok && list < 2; ++list) {
        ok = ViewMotionRows(field.RefIdx[list], s.refIdx[list], 2, parity) &&
             ViewMotionRows(field.RefId[list], s.refId[list], 2, parity) &&
             ViewMotionRows(field.Mv[list], s.mv[list], 4, parity);
    }
    field.MbType = AllocAlignedArray<uint8_t>(static_cast<size_t>(g.width / 16) * (g.height / 16) / 2);
    if (ok) NoteEvenRows(field);
    return ok && field.MbType;
}

// Copies the edge sample of every row into `side` columns on each side, then the first and last rows
// (widened by the side columns) into `above` and `below` rows.
void ExtendPlane(const RowTable<uint8_t>& rows, int width, int height, int side, int above, int below) {
    for (int r = 0; r < height; ++r) {
        uint8_t* row = rows[r];
        std::memset(row - side, row[0], side);
        std::memset(row + width, row[width - 1], side);
    }
    for (int r = 1; r <= above; ++r)
        std::memcpy(rows[-r] - side, rows[0] - side, width + 2 * side);
    for (int r = 0; r < below; ++r)
        std::memcpy(rows[height + r] - side, rows[height - 1] - side, width + 2 * side);
}

}  // namespace

bool AllocateStoreBuffers(FrameStore& store, const PictureGeometry& geometry) {
    if (geometry.width < 16 || geometry.height < 16 || geometry.width % 16 || geometry.height % 16)
        return false;
    assert(store.Frame && !store.Frame->storage && (store.TopField != nullptr) == geometry.withFields);
    SizePicture(*store.Frame, 0, geometry);
    if (!AllocateFrame(*store.Frame, geometry)) {
        store.Frame->storage.reset();
        return false;
    }
    if (geometry.withFields) {
        for (DecodedPicture* field : {store.TopField.get(), store.BottomField.get()}) {
            SizePicture(*field, field->Structure, geometry);
            if (!AllocateFieldView(*field, *store.Frame, geometry)) {
                store.Frame->storage.reset();
                return false;
            }
        }
    }
    return true;
}

std::unique_ptr<FrameStore> CreateFrameStore(const PictureGeometry& geometry) {
    auto store = CreateFrameRecord(geometry.withFields);
    if (!AllocateStoreBuffers(*store, geometry)) return nullptr;
    return store;
}

std::unique_ptr<FrameStore> CreateFrameRecord(bool withFields) {
    auto store = std::make_unique<FrameStore>();
    store->Frame = std::make_unique<DecodedPicture>();
    store->Frame->Frame = store->Frame.get();
    if (withFields) {
        store->TopField = std::make_unique<DecodedPicture>();
        store->BottomField = std::make_unique<DecodedPicture>();
        store->TopField->Structure = 1;
        store->BottomField->Structure = 2;
        store->TopField->Frame = store->BottomField->Frame = store->Frame.get();
    }
    return store;
}

void ExtendPictureBorders(DecodedPicture& picture) {
    ExtendPlane(picture.Luma, picture.Width, picture.Height, 24, 20, 20);
    ExtendPlane(picture.Cb, picture.ChromaWidth, picture.ChromaHeight, 16, 8, 9);
    ExtendPlane(picture.Cr, picture.ChromaWidth, picture.ChromaHeight, 16, 8, 9);
}
