// The editor's sharpen, blur and red-eye removal on a 4000 x 3000 picture, beside libvips doing the same
// convolutions in the same process, round by round (PeerRounds.h): our 3 x 3 sharpen against vips_conv with
// our own mask, the 3-tap and 5-tap binomial blurs against vips_convsep with the same taps, all on the same
// 4-band 8-bit pixels. libvips runs with one worker thread and without its operation cache; both sides are
// timed in process CPU time (libvips works on a thread of its own) and in wall time. Each side writes into a
// fresh buffer that it does not clear, as the filters write every pixel. Red-eye removal has no libvips
// counterpart; its times are printed alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <vips/vips.h>

#include "PeerRounds.h"
#include "core/services/CpuLevel.h"
#include "media/edit/RedEye.h"
#include "media/edit/SharpenBlur.h"
#include "media/image/ImgBlock.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
// The eye the red-eye runs look for, and the selection a user would draw around it.
constexpr int kEyeX = 2500, kEyeY = 1200, kEyeRadius = 30;
constexpr RECT kEyeSelection{kEyeX - 150, kEyeY - 150, kEyeX + 150, kEyeY + 150};

// A photo-like picture: smooth colour gradients, some grain, and one red eye on skin.
std::unique_ptr<CDIB> MakePhoto() {
    auto dib = std::make_unique<CDIB>(32, kWidth, kHeight, true);
    std::mt19937 rng(7);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = dib->pixels + ptrdiff_t(y) * dib->stride;
        for (int x = 0; x < kWidth; ++x, p += 4) {
            const int grain = int(rng() % 9) - 4;
            int r = 120 + int(80 * std::sin(x * 0.002)) + grain;
            int g = 110 + int(60 * std::cos(y * 0.003)) + grain;
            int b = 90 + int(50 * std::sin((x + y) * 0.001)) + grain;
            const int dx = x - kEyeX, dy = y - kEyeY;
            const int d2 = dx * dx + dy * dy;
            if (d2 <= kEyeRadius * kEyeRadius) {
                r = 230 + grain, g = 30 + grain, b = 35 + grain;
            } else if (d2 <= 4 * kEyeRadius * kEyeRadius) {
                r = 224 + grain, g = 172 + grain, b = 140 + grain;
            }
            p[0] = uint8_t(std::clamp(b, 0, 255));
            p[1] = uint8_t(std::clamp(g, 0, 255));
            p[2] = uint8_t(std::clamp(r, 0, 255));
            p[3] = 255;
        }
    }
    return dib;
}

CDIB& Photo() {
    static const std::unique_ptr<CDIB> photo = MakePhoto();
    return *photo;
}

// A 32-bit block over a buffer it does not clear: the filters write every pixel of their target.
class UnclearedDib : public CDIB {
  public:
    UnclearedDib() : CDIB(NoBuffer{}), storage_(new uint8_t[size_t(kWidth) * kHeight * 4]) {
        kind = kBlockDib;
        width = kWidth;
        height = kHeight;
        bitsPerPixel = 32;
        rowBytes = stride = kWidth * 4;
        size = stride * kHeight;
        pixels = storage_.get();
        ownsPixels = 0;
    }

  private:
    std::unique_ptr<uint8_t[]> storage_;
};

constexpr int kSharpenAmount = 100;

std::string SharpenOurs() {
    UnclearedDib target;
    SharpenBlock(&Photo(), &target, kSharpenAmount);
    benchmark::DoNotOptimize(target.pixels);
    return "";
}

std::string BlurOurs(bool strong) {
    UnclearedDib target;
    BlurBlock(&Photo(), &target, strong);
    benchmark::DoNotOptimize(target.pixels);
    return "";
}

// Red-eye works in place: each run gets a fresh copy of the selection's rows (not timed).
void RedEyeOurs(benchmark::State& state, RECT selection) {
    CDIB& photo = Photo();
    CDIB work(32, kWidth, kHeight, true);
    const size_t firstRow = size_t(selection.top), rows = size_t(selection.bottom - selection.top);
    std::memcpy(work.pixels, photo.pixels, size_t(photo.size));
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.pixels + firstRow * work.stride, photo.pixels + firstRow * photo.stride,
                    rows * work.stride);
        state.ResumeTiming();
        found = RemoveRedEye(selection, &work);
    }
    if (found != 1) state.SkipWithError("no eye found");
}

// ---- libvips ----

using VipsImagePtr = std::unique_ptr<VipsImage, decltype(&g_object_unref)>;

VipsImagePtr Wrap(VipsImage* image) {
    return VipsImagePtr(image, &g_object_unref);
}

// The photo's pixels as a libvips image, without a copy.
VipsImagePtr VipsPhoto() {
    return Wrap(vips_image_new_from_memory(Photo().pixels, size_t(Photo().size), kWidth, kHeight, 4,
                                           VIPS_FORMAT_UCHAR));
}

// A mask of integer taps and the scale they are divided by.
VipsImagePtr Mask(int width, int height, const std::vector<double>& taps, double scale) {
    VipsImagePtr mask = Wrap(vips_image_new_matrix_from_array(width, height, taps.data(), int(taps.size())));
    vips_image_set_double(mask.get(), "scale", scale);
    return mask;
}

// Our sharpen's mask at the same amount: centre 256 + 8k, each neighbour -k, over 256.
VipsImagePtr SharpenMask() {
    const double k = (kSharpenAmount * 96) >> 8;
    return Mask(3, 3, {-k, -k, -k, -k, 256 + 8 * k, -k, -k, -k, -k}, 256);
}

VipsImagePtr BlurMask(bool strong) {
    return strong ? Mask(5, 1, {1, 4, 6, 4, 1}, 16) : Mask(3, 1, {1, 2, 1}, 4);
}

// Runs one convolution of the photo into a fresh buffer of libvips' own.
std::string RunVips(bool separable, VipsImage* mask) {
    const VipsImagePtr in = VipsPhoto();
    VipsImage* out = nullptr;
    const int failed = separable
                           ? vips_convsep(in.get(), &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr)
                           : vips_conv(in.get(), &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
    if (failed) return vips_error_buffer();
    const VipsImagePtr result = Wrap(out);
    size_t bytes = 0;
    void* pixels = vips_image_write_to_memory(result.get(), &bytes);
    if (!pixels) return vips_error_buffer();
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    return bytes == size_t(Photo().size) ? "" : "libvips gave a picture of another size";
}

// Both sides of one filter; the masks live as long as the rounds.
peerbench::Sides FilterSides(std::function<std::string()> ours, bool separable, VipsImagePtr mask) {
    if (!mask) return {{}, {}, "libvips could not make the mask"};
    auto shared = std::shared_ptr<VipsImage>(mask.release(), &g_object_unref);
    return {std::move(ours), [separable, shared] { return RunVips(separable, shared.get()); }, ""};
}

void RegisterComparisons() {
    const peerbench::Plan plan{peerbench::CpuClock::Process};
    peerbench::Register("Sharpen3x3", "libvips_t1", plan,
                        [] { return FilterSides(SharpenOurs, false, SharpenMask()); });
    peerbench::Register("Blur3", "libvips_t1", plan,
                        [] { return FilterSides([] { return BlurOurs(false); }, true, BlurMask(false)); });
    peerbench::Register("Blur5", "libvips_t1", plan,
                        [] { return FilterSides([] { return BlurOurs(true); }, true, BlurMask(true)); });
}

BENCHMARK_CAPTURE(RedEyeOurs, EyeSelection, kEyeSelection)
    ->Name("RedEye300x300_Ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(RedEyeOurs, WholePicture, (RECT{0, 0, kWidth, kHeight}))
    ->Name("RedEyeWholePicture_Ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) {
        std::fprintf(stderr, "libvips did not start: %s\n", vips_error_buffer());
        return 1;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    benchmark::Initialize(&argc, argv);
    RegisterComparisons();
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%d x %d, 32-bit; CPU SIMD level %d; libvips with one worker thread, per round\n", kWidth,
                kHeight, CachedCpuSimdLevel());
    peerbench::PrintResults();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
