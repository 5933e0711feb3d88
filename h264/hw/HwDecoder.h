// The hardware decoding path's decoder object: takes one NAL unit per call, parses parameter sets and
// slice headers on the host, keeps the surfaces, references and output order, has the macroblock layer
// parse each slice into records, and drives the accelerator through BeginFrame, buffer executions and
// EndFrame. At most one decoded surface is reported per call. Gaps in frame_num are filled with made-up
// reference frames as on the software path, each holding a surface of its own (never output) while it is a
// reference.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/PictureOrderCount.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/hw/HwMacroblockLayer.h"
#include "h264/hw/HwNalRequest.h"
#include "h264/hw/HwParamSets.h"
#include "h264/hw/HwRefLists.h"
#include "h264/hw/HwReferences.h"
#include "h264/hw/HwSliceParams.h"
#include "h264/hw/HwSubmitter.h"
#include "h264/hw/HwSurfacePool.h"
#include "h264/pipeline/DequantTables.h"
#include "h264/pipeline/H264MbToSliceGroup.h"

// Told the picture size whenever a sequence becomes active: width and height in samples, 1 for a sequence
// with fields, and the aspect ratio (0:0 on this path).
struct HwPictureSize {
    int32_t width = 0, height = 0, interlaced = 0, sar_width = 0, sar_height = 0;
};
using HwPictureSizeCallback = void (*)(intptr_t value, const HwPictureSize& size);

struct HwNalHeader;

struct HwDecoderSetup {
    int32_t mode = 3;  // macroblock batches are submitted while the slices are parsed
    VideoAccelerator* accelerator = nullptr;
    int32_t surfaceCount = 0;
    const CompBufferInfo* bufferInfo = nullptr;  // one entry per buffer type, index = type
    int32_t bufferTypeCount = 0;
    HwPictureSizeCallback pictureSize = nullptr;
    intptr_t callbackValue = 0;
};

// Results of DecodeNalUnit besides 0; any of them makes the caller replace the decoder.
enum HwDecodeResult : int {
    kHwDecodeOk = 0,
    kHwHeaderRefused = 1,
    kHwDataPartition = 2,
    // The surfaces offered cannot hold the sequence's references beside the output delay (or their records
    // could not be made): every slice of the sequence is refused.
    kHwTooFewSurfaces = 11,
};

class HwDecoder {
  public:
    HwDecoder();
    ~HwDecoder();
    HwDecoder(const HwDecoder&) = delete;
    HwDecoder& operator=(const HwDecoder&) = delete;

    // 1 for a null record or an accelerator without buffer types 1 to 3; else 0. May be called again.
    int Setup(const HwDecoderSetup* setup);
    void SetMacroblockLayer(std::unique_ptr<HwMacroblockLayer> layer) { layer_ = std::move(layer); }

    int DecodeNalUnit(HwNalRequest& request);

    // The caller's surface operations.
    int GetSurface(int* index) { return pool_.GetSurface(index); }
    void ReleaseSurface(int index) { pool_.ReleaseSurface(index); }
    void UnlockSurface(int index) { pool_.UnlockSurface(index); }

    const HwSurfacePool& Pool() const { return pool_; }
    const HwParamSets& ParamSets() const { return sets_; }
    const HwRefLists& Lists() const { return lists_; }
    const SliceHeader& Header() const { return header_; }
    const HwSliceParams& SliceParams(int index) const { return slices_[index]; }
    const PictureOrder& Order() const { return order_; }
    HwSubmitter& Submitter() { return submitter_; }

  private:
    enum class State { NewPicture, Decoding, Skipped, SliceOfSkipped, NoSurface };

    int DecodeSlice(const HwNalHeader& nal, int64_t timeStamp, int32_t mode, HwNalRequest& request);
    void DecodeSliceData();
    // The slice header with the activation of its sets, the new-picture test and the start of a picture.
    int ParseSliceHeader(const HwNalHeader& nal, int32_t mode);
    int ActivateSets(int ppsId);
    void StartPicture(int32_t mode);
    void FillSliceParams(HwSliceParams& params) const;
    PictureRecord MakePictureRecord() const;
    HwSliceContext MakeSliceContext();
    // Ends the current picture: its batches and EndFrame when it was decoded (damaged when macroblocks are
    // missing), then its reference marking.
    void FinishPicture();
    // The counts of the picture structure into its surface record.
    void StoreOrderCounts(HwSurface& surface, bool firstOfFrame) const;
    void ReportNextOutput(HwNalRequest& request);
    void Report(const HwSurface& surface, HwNalRequest& request, int32_t status, int waiting) const;

    HwDecoderSetup setup_;
    std::vector<CompBufferInfo> bufferInfo_;
    HwParamSets sets_;
    HwSurfacePool pool_;
    HwReferences refs_;
    HwSubmitter submitter_;
    HwRefLists lists_;
    H264MbToSliceGroup groups_;
    std::unique_ptr<DequantTables> dequant_;
    std::unique_ptr<HwMacroblockLayer> layer_;
    std::array<HwSliceParams, kMaxHwSlices> slices_{};

    std::vector<uint8_t> unit_;
    BitReader reader_;
    SliceHeader header_;
    PocMemory pocMemory_;
    PictureOrder order_;
    bool finishedThisCall_ = false;

    State state_ = State::NewPicture;
    HwSurface* current_ = nullptr;
    int32_t structure_ = 0;
    int32_t picHeightInMbs_ = 0;
    int32_t currMbAddr_ = 0;
    int32_t decodedMbs_ = 0;
    int32_t sliceCount_ = 0;
    uint32_t pictureFlags_ = 0;  // 0x20 slice groups, 0x40 MBAFF frame, 0x80 weighted prediction
    int32_t lastPictureCount_ = -256;
    int poolResult_ = 0;  // of the pool's rebuild for the active sequence
    bool skipping_ = false;
    bool sawFirstMb_ = false;  // a slice of the open picture began at macroblock 0
};
