#include "h264/hw/HwSurfacePool.h"

#include <algorithm>
#include <new>

int HwSurfacePool::Init(int widthInMbs, int heightInMbs, int numRefFrames) {
    // Pictures of the sequence before that still wait for output, and surfaces the caller holds, stay as
    // they are: they come out (or are given back) before the surface is used again.
    std::vector<std::unique_ptr<HwSurface>> kept = std::move(records_);
    FreeRecords();
    if (surfacesOffered_ < numRefFrames + kHwSpareSurfaces) return kHwPoolTooFewSurfaces;
    widthInMbs_ = widthInMbs;
    heightInMbs_ = heightInMbs;
    int latest = -1;
    for (const auto& record : kept)
        if (record->state & kHwLockBits) latest = std::max(latest, record->PicOrderCnt[kHwFrame]);
    try {
        records_.reserve(static_cast<size_t>(surfacesOffered_));
        for (int i = 0; i < surfacesOffered_; ++i) {
            const auto at = static_cast<size_t>(i);
            if (at < kept.size() && (kept[at]->state & (kHwLockBits | kHwReported | kHwHandedOut))) {
                HwSurface& record = *kept[at];
                record.state &= kHwLockBits | kHwReported | kHwHandedOut | kHwSkipped;
                // Ahead of every picture of the new sequence, in their own order.
                for (int& count : record.PicOrderCnt)
                    count -= latest + 512;
                records_.push_back(std::move(kept[at]));
                continue;
            }
            auto record = std::make_unique<HwSurface>();
            record->surfaceIndex = i;
            record->Allocate(widthInMbs, heightInMbs);
            records_.push_back(std::move(record));
        }
    } catch (const std::bad_alloc&) {
        FreeRecords();
        return kHwPoolAllocationFailed;
    }
    return kHwPoolOk;
}

void HwSurfacePool::FreeRecords() {
    records_.clear();
    cursor_ = -1;
}

int HwSurfacePool::GetSurface(int* index) {
    for (auto& record : records_) {
        if (record->state == 0) {
            record->state = kHwHandedOut;
            *index = record->surfaceIndex;
            return kHwPoolOk;
        }
    }
    return kHwPoolTooFewSurfaces;
}

void HwSurfacePool::ReleaseSurface(int index) {
    if (index >= 0 && index < Count()) records_[index]->state = 0;
}

void HwSurfacePool::UnlockSurface(int index) {
    if (index >= 0 && index < Count()) records_[index]->state &= ~(kHwLockBits | kHwReported);
}

int HwSurfacePool::NewPicture(int structure, HwSurface** out) {
    *out = nullptr;
    if (structure != kHwFrame) {
        const uint32_t own = HwFieldBit(kHwDecodedTop, structure);
        const uint32_t opposite = HwFieldBit(kHwDecodedTop, 3 - structure);
        for (auto& record : records_) {
            if ((record->state & opposite) && !(record->state & own)) {
                currentIndex_ = record->surfaceIndex;
                *out = record.get();
                return kHwPoolOk;
            }
        }
    }
    if (records_.empty()) return kHwPoolNoFreeSurface;
    cursor_ = cursor_ + 1 >= Count() ? 0 : cursor_ + 1;
    ++pictureCounter_;
    for (int n = 0; n < Count(); ++n) {
        HwSurface& record = *records_[(cursor_ + n) % Count()];
        if (record.state != 0) continue;
        // A surface kept from a sequence of another size gets motion areas of this one.
        if (record.width != widthInMbs_ || record.height != heightInMbs_)
            record.Allocate(widthInMbs_, heightInMbs_);
        record.timeStamp = kHwNoTimeStamp;
        record.decodeNumber = pictureCounter_;
        currentIndex_ = record.surfaceIndex;
        *out = &record;
        return kHwPoolOk;
    }
    return kHwPoolNoFreeSurface;
}

int HwSurfacePool::NextOutput(HwSurface** out, bool drain, int* waiting) {
    HwSurface* first = nullptr;
    int n = 0;
    for (auto& record : records_) {
        // A picture reported already waits only for the caller to give it back (it may be on screen).
        if ((record->state & kHwLockBits) != kHwLockBits || (record->state & kHwReported)) continue;
        ++n;
        if (!first || record->PicOrderCnt[kHwFrame] < first->PicOrderCnt[kHwFrame]) first = record.get();
    }
    if (!drain && n < kHwOutputDelay) {
        *out = nullptr;
        *waiting = n;
        return kHwPoolNothingToOutput;
    }
    *out = first;
    *waiting = first ? n - 1 : n;
    if (first) first->state |= kHwReported;
    return kHwPoolOk;
}

void HwSurfacePool::PrepareIdr(bool noOutputOfPriorPics, const HwSurface& current) {
    if (noOutputOfPriorPics) {
        // The waiting pictures are dropped; a surface the caller holds (taken, or reported and still shown)
        // stays out of use until the caller gives it back.
        for (auto& record : records_) {
            if (record.get() != &current) record->state &= kHwHandedOut | kHwReported;
        }
        return;
    }
    int latest = -1;
    for (const auto& record : records_) {
        if (record->state & kHwDecodedTop) latest = std::max(latest, record->PicOrderCnt[kHwTopField]);
        if (record->state & kHwDecodedBottom) latest = std::max(latest, record->PicOrderCnt[kHwBottomField]);
    }
    for (auto& record : records_) {
        if (record.get() == &current) continue;
        for (int& count : record->PicOrderCnt)
            count -= latest + 512;
    }
}
