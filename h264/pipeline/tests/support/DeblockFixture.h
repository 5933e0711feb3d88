// A small picture for the deblocking tests: macroblock records, motion arrays and sample planes of
// widthInMbs x heightInMbs macroblocks, with a DeblockPicture that views them.
#pragma once

#include <cstdint>
#include <vector>

#include "h264/pipeline/DeblockPicture.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace h264_test {

class DeblockFixture {
  public:
    DeblockFixture(int32_t widthInMbs, int32_t heightInMbs, int32_t mode, int32_t fieldPic = 0)
        : mbs(widthInMbs * heightInMbs),
          mbType(mbs.size()),
          luma(256 * mbs.size(), 128),
          cb(64 * mbs.size(), 128),
          cr(64 * mbs.size(), 128) {
        for (int list = 0; list < 2; ++list) {
            mv[list].assign(16 * mbs.size(), 0);
            refIdx[list].assign(4 * mbs.size(), -1);
            refId[list].assign(4 * mbs.size(), 0);
            for (int32_t y = 0; y < 4 * heightInMbs; ++y)
                mvRows[list].push_back(&mv[list][y * 4 * widthInMbs]);
            for (int32_t y = 0; y < 2 * heightInMbs; ++y) {
                refIdxRows[list].push_back(&refIdx[list][y * 2 * widthInMbs]);
                refIdRows[list].push_back(&refId[list][y * 2 * widthInMbs]);
            }
            picture.motion.mv[list] = mvRows[list].data();
            picture.motion.refIdx[list] = refIdxRows[list].data();
            picture.motion.refId[list] = refIdRows[list].data();
        }
        for (MbInfo& mb : mbs) {
            mb.kind = kMb16x16;
            mb.qp = 40;
        }
        picture.mbInfo = mbs.data();
        picture.picWidthInMbs = widthInMbs;
        picture.picHeightInMbs = heightInMbs;
        picture.fieldPic = fieldPic;
        picture.mode = mode;
        picture.nalRefIdc = 1;
        picture.luma = luma.data();
        picture.cb = cb.data();
        picture.cr = cr.data();
        picture.lumaPitch = 16 * widthInMbs;
        picture.chromaPitch = 8 * widthInMbs;
        picture.mbType = mbType.data();
    }

    // Sets the motion of list `list` of the 4x4 block at picture block coordinates (x4, y4); the reference
    // index and identity are those of its whole 8x8 block.
    void SetBlock(int list, int32_t x4, int32_t y4, int8_t index, int32_t identity, int32_t mvX,
                  int32_t mvY) {
        mvRows[list][y4][x4] = PackMv(mvX, mvY);
        refIdxRows[list][y4 / 2][x4 / 2] = index;
        refIdRows[list][y4 / 2][x4 / 2] = identity;
    }

    std::vector<MbInfo> mbs;
    std::vector<uint8_t> mbType;
    std::vector<uint8_t> luma, cb, cr;
    std::vector<int32_t> mv[2], refId[2];
    std::vector<int8_t> refIdx[2];
    std::vector<int32_t*> mvRows[2], refIdRows[2];
    std::vector<int8_t*> refIdxRows[2];
    DeblockPicture picture;
};

}  // namespace h264_test
