// The pipeline's view of a picture's motion arrays (PictureMotion: plain row-pointer arrays) built from the
// picture's row tables, for the readers, the direct derivation and the deblocking filter.
#pragma once

#include <vector>

#include "h264/front/DecodedPicture.h"
#include "h264/pipeline/PictureMotion.h"

class PictureMotionRows {
  public:
    explicit PictureMotionRows(const DecodedPicture& picture) {
        for (int list = 0; list < 2; ++list) {
            mv_[list] = RowsOf(picture.Mv[list]);
            refIdx_[list] = RowsOf(picture.RefIdx[list]);
            refId_[list] = RowsOf(picture.RefId[list]);
            motion_.mv[list] = mv_[list].data();
            motion_.refIdx[list] = refIdx_[list].data();
            motion_.refId[list] = refId_[list].data();
        }
    }
    PictureMotionRows(const PictureMotionRows&) = delete;
    PictureMotionRows& operator=(const PictureMotionRows&) = delete;

    const PictureMotion& Motion() const { return motion_; }

  private:
    template <class T>
    static std::vector<T*> RowsOf(const RowTable<T>& table) {
        std::vector<T*> rows;
        for (int r = 0; r < table.End(); ++r)
            rows.push_back(table[r]);
        return rows;
    }

    std::vector<int32_t*> mv_[2], refId_[2];
    std::vector<int8_t*> refIdx_[2];
    PictureMotion motion_;
};
