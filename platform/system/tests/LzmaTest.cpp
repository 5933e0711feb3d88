/*
 * Checks the in-memory LZMA functions against Python's lzma module and against liblzma called
 * directly. The packed form is 5 property bytes followed by a raw LZMA1 stream, with no field for
 * the unpacked size. The decoder therefore learns the end from an end marker or from the end of
 * its input, and the caller passes the largest output it accepts. The Python tests exchange their
 * data through files in a TempDir, and the others stay in memory.
 */
#include "platform/system/Lzma.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <string>
#include <vector>

#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using platform::LzmaCompress;
using platform::LzmaUncompress;
using test_support::Quote;
using test_support::ReadFileBytes;
using test_support::RunCommand;
using test_support::TempDir;
using test_support::WriteFileBytes;

// Python's raw LZMA1 codec: the 5 property bytes are read (or written) by hand around the raw stream.
const char* const kPythonUnpack =
    "import sys,lzma,struct\n"
    "d=open(sys.argv[1],'rb').read()\n"
    "p=d[0]; lc=p%9; p//=9; lp=p%5; pb=p//5\n"
    "ds=struct.unpack('<I',d[1:5])[0]\n"
    "f=[{'id':lzma.FILTER_LZMA1,'lc':lc,'lp':lp,'pb':pb,'dict_size':ds}]\n"
    "open(sys.argv[2],'wb').write(lzma.LZMADecompressor(format=lzma.FORMAT_RAW,filters=f).decompress(d[5:]))"
    "\n";
// The encoded filter properties are written in front of the raw stream, which gives the same
// layout that kPythonUnpack takes apart: 5 bytes, then the data.
const char* const kPythonPack =
    "import sys,lzma\n"
    "f={'id':lzma.FILTER_LZMA1,'preset':6}\n"
    "d=open(sys.argv[1],'rb').read()\n"
    "open(sys.argv[2],'wb').write(lzma._encode_filter_properties(f)+"
    "lzma.compress(d,format=lzma.FORMAT_RAW,filters=[f]))\n";

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> SampleMapText() {
    std::string text = "3,2097152,2097152,1000";
    text += "|0:x,4193304:1000,32768:x";
    // The loop carries on the row begun above: i = 2 gives 65536, the step after 32768, and the
    // last value is 2999 * 32768 = 98271232. The text comes to about 32 KB of very regular
    // entries, which is why it packs to less than half.
    for (int i = 2; i < 3000; ++i)
        text += "," + std::to_string(i * 32768LL) + ":x";
    text += "|32768:0,1048576:9000";
    return Bytes(text);
}

// The script and both paths are quoted, as the command goes through a shell. A failed ASSERT
// returns from this helper only: the test is marked as failed, but its next lines still run.
void RunPython(const char* script, const std::string& in, const std::string& out) {
    const auto result = RunCommand("python3 -c " + Quote(script) + " " + Quote(in) + " " + Quote(out));
    ASSERT_TRUE(result.Ok()) << result.errors;
}

TEST(Lzma, PythonUnpacksWhatWePack) {
    TempDir dir("lzma");
    const auto text = SampleMapText();
    const auto packed = LzmaCompress(text.data(), text.size());
    ASSERT_TRUE(packed);
    EXPECT_LT(packed->size(), text.size() / 2);
    WriteFileBytes(dir / "packed", *packed);
    RunPython(kPythonUnpack, dir / "packed", dir / "text");
    EXPECT_EQ(ReadFileBytes(dir / "text"), text);
}

TEST(Lzma, WeUnpackWhatPythonPacks) {
    TempDir dir("lzma");
    const auto text = SampleMapText();
    WriteFileBytes(dir / "text", text);
    RunPython(kPythonPack, dir / "text", dir / "packed");
    const auto packed = ReadFileBytes(dir / "packed");
    const auto unpacked = LzmaUncompress(packed.data(), packed.size(), 4 << 20);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(*unpacked, text);
}

// Packs with the size known to the encoder, so that the stream ends without an end marker, as packed maps
// written by other encoders may.
std::vector<uint8_t> PackWithoutEndMarker(const std::vector<uint8_t>& text) {
    lzma_options_lzma options;
    // The preset call returns true when it fails, so false is the good result here. It fills in
    // all the ordinary options, and the three fields set after it matter only to the extended
    // filter.
    EXPECT_FALSE(lzma_lzma_preset(&options, 5));
    // With no flag set the encoder may not write an end marker, so it has to be told the exact
    // size of the text. That size is split into a low and a high half of 32 bits, and the sample
    // fits in the low one.
    options.ext_flags = 0;
    options.ext_size_low = static_cast<uint32_t>(text.size());
    options.ext_size_high = 0;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The buffer encoder does not grow its output, it fails when the room runs out. Twice the text
    // plus 1024 bytes is ample even for data that does not shrink.
    std::vector<uint8_t> packed(5 + text.size() * 2 + 1024);
    // The property bytes are made under the ordinary LZMA1 filter from the same options, so they
    // describe the stream exactly and the reader sees nothing unusual in them.
    const lzma_filter plain[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    EXPECT_EQ(lzma_properties_encode(&plain[0], packed.data()), LZMA_OK);
    // The encoder writes from this position on and moves it forward. Starting at 5 keeps the
    // property bytes, and the final value is the full length that the buffer is cut to.
    size_t used = 5;
    EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, text.data(), text.size(), packed.data(), &used,
                                     packed.size()),
              LZMA_OK);
    packed.resize(used);
    return packed;
}

TEST(Lzma, StreamWithoutEndMarkerEndsWithItsInput) {
    const auto text = SampleMapText();
    const auto packed = PackWithoutEndMarker(text);
    const auto marked = LzmaCompress(text.data(), text.size());
    ASSERT_TRUE(marked);
    EXPECT_LT(packed.size(), marked->size());  // no end marker
    const auto unpacked = LzmaUncompress(packed.data(), packed.size(), 4 << 20);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(*unpacked, text);
}

TEST(Lzma, EmptyTextRoundTrips) {
    // A null pointer is accepted together with a length of 0. The result is still a real stream
    // with its properties, which is why it can be unpacked again.
    const auto packed = LzmaCompress(nullptr, 0);
    ASSERT_TRUE(packed);
    const auto unpacked = LzmaUncompress(packed->data(), packed->size(), 16);
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(unpacked->empty());
}

TEST(Lzma, OutputLimitIsKept) {
    const auto text = SampleMapText();
    const auto packed = LzmaCompress(text.data(), text.size());
    ASSERT_TRUE(packed);
    // The limit is inclusive: an output of exactly that many bytes passes, and one byte less makes
    // the call fail instead of returning a shortened text.
    EXPECT_TRUE(LzmaUncompress(packed->data(), packed->size(), text.size()));
    EXPECT_FALSE(LzmaUncompress(packed->data(), packed->size(), text.size() - 1));
}

TEST(Lzma, BrokenInputsAreRefused) {
    const auto text = SampleMapText();
    auto packed = *LzmaCompress(text.data(), text.size());
    // Too short for the properties; invalid lc/lp/pb byte (above 224).
    EXPECT_FALSE(LzmaUncompress(packed.data(), 4, 1 << 20));
    auto badProperties = packed;
    // The byte packs three values as (pb * 5 + lp) * 9 + lc. With the largest ones, 4, 4 and 8,
    // that is (4 * 5 + 4) * 9 + 8 = 224, so 225 is the first value with no meaning.
    badProperties[0] = 225;
    EXPECT_FALSE(LzmaUncompress(badProperties.data(), badProperties.size(), 1 << 20));
    // A dictionary of 4 GiB named by the properties is not allocated for a small output.
    auto hugeDictionary = packed;
    // Bytes 1 to 4 hold the dictionary size in little-endian order, so four times 0xFF names
    // 4294967295 bytes. The stream itself is unchanged and never looks back further than its own
    // text, so it must still unpack.
    for (int i = 1; i < 5; ++i)
        hugeDictionary[i] = 0xFF;
    const auto unpacked = LzmaUncompress(hugeDictionary.data(), hugeDictionary.size(), 4 << 20);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(*unpacked, text);
    // A cut stream never yields the whole text.
    const auto cut = LzmaUncompress(packed.data(), packed.size() / 2, 4 << 20);
    // Both outcomes are allowed, because a stream may end without a marker: the decoder may take
    // the cut for the end and return the part it has, or refuse.
    EXPECT_TRUE(!cut || cut->size() < text.size());
}

}  // namespace
