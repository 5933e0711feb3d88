// Camera RAW through LibRaw: small DNG files made here (a CFA picture with an RGB or JPEG thumbnail),
// decoded and compared with LibRaw's own command-line programs, the thumbnail preview path, cancelling and
// damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "files_kit_test_util.h"
#include "media/files/raw/FileRAW.h"

using namespace readers_test;

namespace {

// A little-endian TIFF writer just large enough for a DNG.
class TiffBuilder {
  public:
    // The value bytes are already little-endian, and count is the number of values, not of bytes:
    // three SHORTs have count 3 and six bytes. At most one of the patch fields is set; -1 means
    // that the value is used as it stands.
    struct Entry {
        uint16_t tag;
        uint16_t type;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 10 SRATIONAL
        uint32_t count;
        std::vector<uint8_t> value;
        int patchIfd = -1;   // a LONG holding the offset of that IFD
        int patchBlob = -1;  // a LONG holding the offset of that blob
    };
    // TIFF wants the entries of an IFD in ascending tag order, and the map keeps them so whatever
    // the order of the calls. Setting a tag twice replaces the first value.
    struct Ifd {
        std::map<uint16_t, Entry> entries;
    };

    // The index stays valid while further IFDs are added, which a reference into the vector would
    // not. The first IFD added is the one the file header points to.
    int AddIfd() {
        ifds.emplace_back();
        return static_cast<int>(ifds.size() - 1);
    }
    // The blob's place in the file is not known until Build, so callers keep this index and pass
    // it to OffsetOfBlob.
    int AddBlob(std::vector<uint8_t> data) {
        blobs.push_back(std::move(data));
        return static_cast<int>(blobs.size() - 1);
    }
    void Shorts(int ifd, uint16_t tag, std::vector<uint16_t> values) {
        Entry e{tag, 3, static_cast<uint32_t>(values.size()), {}};
        for (uint16_t v : values)
            Append(e.value, v, 2);
        ifds[ifd].entries[tag] = e;
    }
    void Long(int ifd, uint16_t tag, uint32_t value) {
        Entry e{tag, 4, 1, {}};
        Append(e.value, value, 4);
        ifds[ifd].entries[tag] = e;
    }
    void Bytes(int ifd, uint16_t tag, std::vector<uint8_t> values) {
        ifds[ifd].entries[tag] = Entry{tag, 1, static_cast<uint32_t>(values.size()), std::move(values)};
    }
    // The closing zero is part of the count, as TIFF asks: a text of 14 letters is stored with
    // count 15.
    void Ascii(int ifd, uint16_t tag, const std::string& text) {
        std::vector<uint8_t> value(text.begin(), text.end());
        value.push_back(0);
        ifds[ifd].entries[tag] = Entry{tag, 2, static_cast<uint32_t>(value.size()), value};
    }
    // Each value is a numerator and a denominator of four bytes. The cast keeps the bits of a
    // negative numerator, so -2000 is stored as 0xFFFFF830; pass type 10 for those, since type 5
    // is read as unsigned.
    void Rationals(int ifd, uint16_t tag, uint16_t type, std::vector<std::pair<int32_t, uint32_t>> values) {
        Entry e{tag, type, static_cast<uint32_t>(values.size()), {}};
        for (auto [n, d] : values) {
            Append(e.value, static_cast<uint32_t>(n), 4);
            Append(e.value, d, 4);
        }
        ifds[ifd].entries[tag] = e;
    }
    // The zero holds the place of the offset, so the entry already has its final size of four
    // bytes when Build lays out the file. Long replaces the whole entry, so the patch index has to
    // be set after it.
    void OffsetOfIfd(int ifd, uint16_t tag, int target) {
        Long(ifd, tag, 0);
        ifds[ifd].entries[tag].patchIfd = target;
    }
    void OffsetOfBlob(int ifd, uint16_t tag, int blob) {
        Long(ifd, tag, 0);
        ifds[ifd].entries[tag].patchBlob = blob;
    }

    // Layout: header, blobs, then each IFD followed by its out-of-line values. IFD 0 is the first one.
    std::vector<uint8_t> Build() const {
        // Bytes 4 to 7 are the offset of the first IFD. They stay zero until the end, when that
        // offset is known.
        std::vector<uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
        std::vector<uint32_t> blobOffsets;
        for (const auto& blob : blobs) {
            // TIFF offsets should be even, so an odd-sized blob gets a zero byte behind it before
            // the next one starts.
            Align(out);
            blobOffsets.push_back(static_cast<uint32_t>(out.size()));
            out.insert(out.end(), blob.begin(), blob.end());
        }
        // First pass: where each IFD goes.
        std::vector<uint32_t> ifdOffsets;
        // An IFD may point to one that comes later, as the main one does to the raw picture's, so
        // the offsets of all of them are needed before the first is written.
        size_t position = out.size();
        for (const auto& ifd : ifds) {
            position += position & 1;
            ifdOffsets.push_back(static_cast<uint32_t>(position));
            // An IFD is a two-byte count, 12 bytes an entry and a four-byte link. The 21 entries
            // of the main IFD below take 2 + 252 + 4 = 258 bytes, before its longer values.
            position += 2 + ifd.entries.size() * 12 + 4;
            for (const auto& [tag, e] : ifd.entries) {
                // Values of up to four bytes sit inside the entry and take no further room; longer
                // ones are rounded up to an even size. The second pass must use the same limit and
                // the same rounding.
                if (e.value.size() > 4) position += e.value.size() + (e.value.size() & 1);
            }
        }
        for (size_t i = 0; i < ifds.size(); ++i) {
            Align(out);
            // The offsets from the first pass are already being written into entries, so the two
            // passes have to agree to the byte. A failure here means that one of them counts sizes
            // differently.
            EXPECT_EQ(out.size(), ifdOffsets[i]);
            std::vector<uint8_t> extra;
            // Longer values start directly behind this IFD's table and link. Offsets count from
            // the start of the file, so this is added to the position within extra.
            const size_t extraStart = out.size() + 2 + ifds[i].entries.size() * 12 + 4;
            Append(out, static_cast<uint32_t>(ifds[i].entries.size()), 2);
            for (const auto& [tag, e] : ifds[i].entries) {
                std::vector<uint8_t> value = e.value;
                // Here the zero placeholder gives way to the real offset. It is again four bytes,
                // so the layout from the first pass still holds.
                if (e.patchIfd >= 0) value = Le32(ifdOffsets[e.patchIfd]);
                if (e.patchBlob >= 0) value = Le32(blobOffsets[e.patchBlob]);
                Append(out, tag, 2);
                Append(out, e.type, 2);
                Append(out, e.count, 4);
                if (value.size() <= 4) {
                    // Short values are placed at the front of the four-byte field and filled with
                    // zeros behind: the SHORT 1 becomes 01 00 00 00.
                    value.resize(4, 0);
                    out.insert(out.end(), value.begin(), value.end());
                } else {
                    Append(out, static_cast<uint32_t>(extraStart + extra.size()), 4);
                    extra.insert(extra.end(), value.begin(), value.end());
                    // The padding keeps extra even before each insertion, which is why rounding
                    // every value by itself in the first pass gives the same total.
                    if (extra.size() & 1) extra.push_back(0);
                }
            }
            Append(out, 0, 4);  // no next IFD in the chain: sub-IFDs are reached through their tags
            out.insert(out.end(), extra.begin(), extra.end());
        }
        const uint32_t first = ifdOffsets.empty() ? 0 : ifdOffsets[0];
        std::memcpy(&out[4], Le32(first).data(), 4);
        return out;
    }

  private:
    // Writes the lowest bytes first and drops those above the requested number, so a value given
    // two bytes must fit in 16 bits. 0x0102 becomes 02 01.
    static void Append(std::vector<uint8_t>& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    static std::vector<uint8_t> Le32(uint32_t value) {
        std::vector<uint8_t> out;
        Append(out, value, 4);
        return out;
    }
    static void Align(std::vector<uint8_t>& out) {
        if (out.size() & 1) out.push_back(0);
    }

    std::vector<Ifd> ifds;
    std::vector<std::vector<uint8_t>> blobs;
};

constexpr int kRawWidth = 64;
constexpr int kRawHeight = 48;
constexpr int kThumbWidth = 16;
constexpr int kThumbHeight = 12;

// A DNG of a 64 x 48 RGGB picture (12-bit samples in 16) with a 16 x 12 thumbnail, either uncompressed RGB
// or the given JPEG file.
std::vector<uint8_t> MakeDng(int orientation, const std::vector<uint8_t>& jpegThumbnail = {}) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < kRawHeight; ++y) {
        for (int x = 0; x < kRawWidth; ++x) {
            const bool red = (y % 2 == 0) && (x % 2 == 0);
            const bool blue = (y % 2 == 1) && (x % 2 == 1);
            // Each colour has its own slope, so a wrong CFA order or a mirrored picture changes
            // the result. The samples run from 200 (red at x = 0) to 3730 (blue at y = 1) and stay
            // inside 12 bits.
            const int value = red ? 200 + x * 55 : blue ? 3800 - y * 70 : 600 + (x + y) * 20;
            raw.push_back(static_cast<uint8_t>(value));
            raw.push_back(static_cast<uint8_t>(value >> 8));
        }
    }
    std::vector<uint8_t> thumbnail = jpegThumbnail;
    // An empty JPEG argument means an RGB thumbnail is made here: 16 x 12 x 3 = 576 bytes, with no
    // channel leaving 0 to 255.
    if (thumbnail.empty()) {
        for (int y = 0; y < kThumbHeight; ++y) {
            for (int x = 0; x < kThumbWidth; ++x) {
                thumbnail.push_back(static_cast<uint8_t>(x * 15));
                thumbnail.push_back(static_cast<uint8_t>(y * 20));
                thumbnail.push_back(static_cast<uint8_t>(255 - x * 10));
            }
        }
    }
    TiffBuilder tiff;
    // The main IFD has to be added first, because Build makes IFD 0 the start of the file. It
    // describes the thumbnail; the raw picture sits in the second one.
    const int main = tiff.AddIfd();
    const int sub = tiff.AddIfd();
    const int thumbBlob = tiff.AddBlob(thumbnail);
    const int rawBlob = tiff.AddBlob(raw);

    tiff.Long(main, 254, 1);
    tiff.Long(main, 256, kThumbWidth);
    tiff.Long(main, 257, kThumbHeight);
    tiff.Shorts(main, 258, {8, 8, 8});
    // Compression 7 is JPEG and 1 is none. This tag and the colour tag after it test the same
    // condition and must agree with the bytes put into the thumbnail blob.
    tiff.Shorts(main, 259, {static_cast<uint16_t>(jpegThumbnail.empty() ? 1 : 7)});
    tiff.Shorts(main, 262, {static_cast<uint16_t>(jpegThumbnail.empty() ? 2 : 6)});
    tiff.Ascii(main, 271, "Fixture Optics");
    tiff.Ascii(main, 272, "Fixture Optics Model 1");
    tiff.OffsetOfBlob(main, 273, thumbBlob);
    tiff.Shorts(main, 274, {static_cast<uint16_t>(orientation)});
    tiff.Shorts(main, 277, {3});
    // One strip holds the whole thumbnail: its rows are the full height, and its byte count is
    // that of the blob, whatever the JPEG's size.
    tiff.Long(main, 278, kThumbHeight);
    tiff.Long(main, 279, static_cast<uint32_t>(thumbnail.size()));
    tiff.Shorts(main, 284, {1});
    // This is the only way to the raw picture's IFD, since Build ends the ordinary chain of IFDs
    // after each one.
    tiff.OffsetOfIfd(main, 330, sub);
    tiff.Bytes(main, 50706, {1, 4, 0, 0});
    tiff.Bytes(main, 50707, {1, 1, 0, 0});
    tiff.Ascii(main, 50708, "Fixture Optics Model 1");
    // The nine values are a 3 x 3 colour matrix in ten-thousandths, so -2000 / 10000 is -0.2. The
    // negative ones call for the signed type 10.
    tiff.Rationals(main, 50721, 10,
                   {{10000, 10000},
                    {-2000, 10000},
                    {-1000, 10000},
                    {-3000, 10000},
                    {11000, 10000},
                    {2000, 10000},
                    {-500, 10000},
                    {1500, 10000},
                    {6000, 10000}});
    tiff.Rationals(main, 50728, 5, {{1, 2}, {1, 1}, {2, 3}});
    tiff.Shorts(main, 50778, {21});

    tiff.Long(sub, 254, 0);
    tiff.Long(sub, 256, kRawWidth);
    tiff.Long(sub, 257, kRawHeight);
    tiff.Shorts(sub, 258, {16});
    tiff.Shorts(sub, 259, {1});
    tiff.Shorts(sub, 262, {32803});
    tiff.OffsetOfBlob(sub, 273, rawBlob);
    tiff.Shorts(sub, 277, {1});
    tiff.Long(sub, 278, kRawHeight);
    tiff.Long(sub, 279, static_cast<uint32_t>(raw.size()));
    tiff.Shorts(sub, 284, {1});
    tiff.Shorts(sub, 33421, {2, 2});
    // 0, 1, 1, 2 stand for red, green, green, blue. This must match the loop above, which puts red
    // at even rows and columns and blue at odd ones.
    tiff.Bytes(sub, 33422, {0, 1, 1, 2});
    // The samples occupy 16 bits but use 12, so the white level has to be stated: 2^12 - 1 = 4095.
    tiff.Long(sub, 50717, 4095);
    return tiff.Build();
}

// The returned path can go straight into Open, as the temporary string lives until the end of that
// call's full expression.
std::string WriteDng(const TempFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder / name;
    WriteFileBytes(path, bytes);
    return path;
}

}  // namespace

TEST(FileRaw, OpenReadsSizesAndTurnsUprightPictures) {
    TempFolder folder;
    CFileRAW level;
    ASSERT_TRUE(level.Open(WriteDng(folder, "level.dng", MakeDng(1)).c_str(), kMediaFileRead, nullptr));
    // The size must come from the raw picture's IFD, although the file starts with the one for the
    // 16 x 12 thumbnail.
    EXPECT_EQ(level.width, kRawWidth);
    EXPECT_EQ(level.height, kRawHeight);
    EXPECT_EQ(level.bitsPerPixel, 24);
    EXPECT_EQ(level.thumbnailWidth, kThumbWidth);
    EXPECT_EQ(level.thumbnailHeight, kThumbHeight);

    CFileRAW upright;
    ASSERT_TRUE(upright.Open(WriteDng(folder, "upright.dng", MakeDng(6)).c_str(), kMediaFileRead, nullptr));
    // Orientation 6 is a quarter turn, so Open has to report 48 x 64; callers size their block
    // before anything is decoded.
    EXPECT_EQ(upright.width, kRawHeight);
    EXPECT_EQ(upright.height, kRawWidth);

    CFileRAW none;
    EXPECT_FALSE(none.Open(nullptr, kMediaFileRead, nullptr));
    EXPECT_FALSE(none.Open((folder / "missing.dng").c_str(), kMediaFileRead, nullptr));
    EXPECT_TRUE(none.Open((folder / "level.dng").c_str(), 1, nullptr)) << "write mode checks existence only";
}

TEST(FileRaw, DecodesAsLibRawsOwnProgramDoes) {
    TempFolder folder;
    // Level, a quarter turn and a half turn: the second swaps the sides, the third keeps them but
    // reverses the pixels.
    for (const int orientation : {1, 6, 3}) {
        SCOPED_TRACE(orientation);
        const std::string dng = WriteDng(folder, "picture.dng", MakeDng(orientation));
        MustRun("dcraw_emu " + Quote(dng));  // writes picture.dng.ppm with LibRaw's defaults
        CFileRAW file;
        ASSERT_TRUE(file.Open(dng.c_str(), kMediaFileRead, nullptr));
        CDIB block(24, file.width, file.height, false);
        ASSERT_TRUE(file.Read(&block));
        WriteBlockPpm(&block, folder / "ours.ppm");
        // No fuzz is given, so the decoding settings have to match those of dcraw_emu exactly.
        EXPECT_EQ(CountDifferentPixels(folder / "ours.ppm", dng + ".ppm"), 0);

        // A smaller target gets a nearest-neighbour copy.
        CDIB half(32, file.width / 2, file.height / 2, false);
        EXPECT_TRUE(file.Read(&half));
    }
}

TEST(FileRaw, CancelAndTargetRules) {
    TempFolder folder;
    const std::string dng = WriteDng(folder, "picture.dng", MakeDng(1));
    CFileRAW file;
    ASSERT_TRUE(file.Open(dng.c_str(), kMediaFileRead, nullptr));
    CancelFlag cancel{1};
    CDIB block(24, file.width, file.height, false);
    // The flag is set before the call, so the decode has to stop and report 0. The same reader
    // then decodes fully once the flag is cleared, so a cancelled run must leave it usable.
    EXPECT_EQ(DecodeRawFull(&block, file, &cancel), 0);
    cancel = 0;
    EXPECT_EQ(DecodeRawFull(&block, file, &cancel), 1);
    CDIB grey(8, file.width, file.height, false);
    EXPECT_EQ(DecodeRawFull(&grey, file, nullptr), 0);
    CDIB unrelated(24, 5, 5, false);
    // A 5 x 5 block for a 64 x 48 picture is refused, while the half-size one in the test above is
    // accepted.
    EXPECT_EQ(DecodeRawFull(&unrelated, file, nullptr), 0);
}

TEST(FileRaw, BitmapThumbnailPreview) {
    TempFolder folder;
    const std::string dng = WriteDng(folder, "picture.dng", MakeDng(1));
    // simple_dcraw -e writes the embedded thumbnail next to the picture, and the command changes
    // into the folder so that the relative name works.
    MustRun("cd " + Quote(folder / "") + " && simple_dcraw -e picture.dng");
    CFileRAW file;
    ASSERT_TRUE(file.Open(dng.c_str(), kMediaFileRead, nullptr));
    // Zero for both sides asks for the thumbnail at its own size.
    auto preview = file.ReadPreview(0, 0, 32, nullptr);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width, kThumbWidth);
    EXPECT_EQ(preview->height, kThumbHeight);
    WriteBlockPpm(preview.get(), folder / "ours.ppm");
    EXPECT_EQ(CountDifferentPixels(folder / "ours.ppm", folder / "picture.dng.thumb.ppm"), 0);

    auto boxed = file.ReadPreview(8, 8, 24, nullptr);
    ASSERT_TRUE(boxed);
    // The 16 x 12 thumbnail is fitted into the 8 x 8 box with its proportions kept: half size, 8 x
    // 6, rather than stretched to a square.
    EXPECT_EQ(boxed->width, 8);
    EXPECT_EQ(boxed->height, 6);
}

TEST(FileRaw, JpegThumbnailPreview) {
    TempFolder folder;
    // The size has to stay 16 x 12, because MakeDng writes its own constants into the thumbnail's
    // size tags and does not look inside the JPEG.
    Magick("convert", "-size 16x12 gradient:gold-purple -quality 95 " + Quote(folder / "thumb.jpg"));
    const std::string dng = WriteDng(folder, "picture.dng", MakeDng(1, ReadFileBytes(folder / "thumb.jpg")));
    MustRun("cd " + Quote(folder / "") + " && simple_dcraw -e picture.dng");
    Magick("convert", Quote(folder / "picture.dng.thumb.jpg") + " " + Quote(folder / "theirs.ppm"));
    CFileRAW file;
    ASSERT_TRUE(file.Open(dng.c_str(), kMediaFileRead, nullptr));
    auto preview = file.ReadPreview(0, 0, 32, nullptr);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width, 16);
    EXPECT_EQ(preview->height, 12);
    WriteBlockPpm(preview.get(), folder / "ours.ppm");
    // Both sides decode with libjpeg; its upsampling choices may differ by a level.
    EXPECT_EQ(CountDifferentPixels(folder / "ours.ppm", folder / "theirs.ppm", "1%"), 0);
}

// A damaged file (found by fuzzing) whose thumbnail LibRaw would unpack as a layered one, writing past its
// buffer: such thumbnails count as absent, and the picture itself still opens.
TEST(FileRaw, LayeredThumbnailsAreNotUnpacked) {
    const std::string path =
        std::string(VISTRELLE_SOURCE_DIR) + "/fuzz/seeds/raw/layered-thumbnail-overflow.dng";
    CFileRAW file;
    ASSERT_EQ(file.Open(path.c_str(), kMediaFileRead, nullptr), 1);
    // No preview may come back at the thumbnail's own size or in a box, since both requests would
    // need the thumbnail unpacked.
    EXPECT_EQ(file.ReadPreview(0, 0, 32, nullptr), nullptr);
    EXPECT_EQ(file.ReadPreview(40, 30, 24, nullptr), nullptr);

    // The previews cameras embed, plain RGB and JPEG, still come through.
    const std::string plain = std::string(VISTRELLE_SOURCE_DIR) + "/fuzz/seeds/raw/rgb-thumbnail.dng";
    // The same reader is opened a second time, so nothing about the first file's unusable
    // thumbnail may linger.
    ASSERT_EQ(file.Open(plain.c_str(), kMediaFileRead, nullptr), 1);
    EXPECT_NE(file.ReadPreview(0, 0, 32, nullptr), nullptr);
}

TEST(FileRaw, DamagedFilesFailCleanly) {
    TempFolder folder;
    const auto bytes = MakeDng(1);
    // Build puts the IFDs last. The cut at 8 leaves just the header, 100 ends inside the thumbnail
    // and the half ends in the raw samples, all with the header pointing past the end. The last
    // one removes the whole 174-byte IFD of the raw picture.
    for (size_t cut : {size_t{8}, size_t{100}, bytes.size() / 2, bytes.size() - 200}) {
        const std::string dng = WriteDng(
            folder, "cut.dng", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        CFileRAW file;
        if (file.Open(dng.c_str(), kMediaFileRead, nullptr)) {
            CDIB block(24, file.width, file.height, false);
            file.Read(&block);
            file.ReadPreview(4, 4, 32, nullptr);
        }
    }
    // The fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 random(9);
    for (int round = 0; round < 12; ++round) {
        auto changed = bytes;
        // The first 600 bytes are the header, the 576-byte thumbnail and the first 16 bytes of raw
        // samples.
        for (int k = 0; k < 4; ++k)
            changed[random() % 600] ^= static_cast<uint8_t>(random());
        const std::string dng = WriteDng(folder, "changed.dng", changed);
        CFileRAW file;
        // Damaged bytes may state a huge picture, so the size is limited before a block of that
        // size is allocated.
        if (file.Open(dng.c_str(), kMediaFileRead, nullptr) && file.width <= 4096 && file.height <= 4096) {
            CDIB block(24, file.width, file.height, false);
            file.Read(&block);
            file.ReadPreview(4, 4, 32, nullptr);
        }
    }
}
