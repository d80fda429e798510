// Decoding time of a 1920 x 1080 quality-85 frame (4:2:2 and 4:2:0, made with libjpeg-turbo):
// this decoder against libjpeg-turbo in the same run. Prints the ratio of the times at the end;
// the goal is at most 1.2.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "media/JpegDecoder.h"
#include "tests/media/native/LibJpegCodec.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A frame like a document camera's: a lit page with text-like strokes, a smooth shaded object
// and sensor noise.
std::vector<uint8_t> CameraPicture() {
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    // The fixed seed makes the noise, and so the picture, identical in each run; otherwise the
    // JPEG size and the times would vary between runs.
    unsigned state = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top bits of the state give 0 to 7, shifted to -4 to 3.
            int noise = static_cast<int>((state >> 24) & 7) - 4;
            // The light falls from 200 in the centre to about 165 in the corner, where the
            // distance is 1101 and 60 * 1101 / 1920 = 34.
            double light = 200.0 - 60.0 * std::hypot(x - kWidth / 2.0, y - kHeight / 2.0) / kWidth;
            int v = static_cast<int>(light);
            // Strokes fill the first 14 of each 40 rows, like lines of text with gaps between
            // them, and leave side margins.
            bool stroke = (y % 40) < 14 && ((x / 9 + y / 13) % 5 == 0 || (x % 23) < 3) && x > 200 && x < 1500;
            if (stroke)
                v = 40;
            double dx = x - 1650.0, dy = y - 700.0;
            bool object = dx * dx + dy * dy < 180.0 * 180.0;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
            auto clamp = [](int c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
            if (object) {
                // The brightest point lies 60 pixels left of and above the disc's centre, with a
                // shade of 220. The first channel would reach up to 263 there, which is why the
                // values are clamped.
                int shade = static_cast<int>(120 + 100 * (1.0 - std::hypot(dx + 60, dy + 60) / 300.0));
                p[0] = clamp(shade + 40 + noise);
                p[1] = clamp(shade / 2 + noise);
                p[2] = clamp(shade / 3 + noise);
            } else {
                p[0] = clamp(v + 6 + noise);
                p[1] = clamp(v + noise);
                p[2] = clamp(v - 10 + noise);
            }
        }
    }
    return rgb;
}

// Encodes each sampling once and keeps it, so both decoders read the very same bytes. The returned
// reference stays valid when the other sampling is added, because a map does not move its
// elements. Callers fetch the frame before their timed loop, which keeps the encoding out of the
// measurement.
const std::vector<uint8_t>& Frame(JpegTest::Sampling sampling) {
    static std::map<int, std::vector<uint8_t>> frames;
    auto it = frames.find(static_cast<int>(sampling));
    if (it == frames.end()) {
        static const std::vector<uint8_t> picture = CameraPicture();
        JpegTest::EncodeOptions options;
        options.sampling = sampling;
        options.quality = 85;
        it = frames.emplace(static_cast<int>(sampling), JpegTest::Encode(picture, kWidth, kHeight, options)).first;
    }
    return it->second;
}

void OwnDecoder(benchmark::State& s, JpegTest::Sampling sampling) {
    const std::vector<uint8_t>& jpeg = Frame(sampling);
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 3);
    JpegDecoderState state;
    for (auto _ : s) {
        // Each iteration starts from a zeroed state, so nothing carries over from the previous
        // frame. The clearing is part of the measured time.
        std::memset(&state, 0, sizeof(state));
        int w = 0, h = 0;
        int rc = DecodeJpegFrame(static_cast<int>(jpeg.size()), jpeg.data(), out.data(), static_cast<int>(out.size()),
                                 &w, &h, 1, &state);
        if (rc != 0)
            s.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    s.counters["bytes"] = static_cast<double>(jpeg.size());
}

void LibjpegTurbo(benchmark::State& s, JpegTest::Sampling sampling) {
    const std::vector<uint8_t>& jpeg = Frame(sampling);
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 3);
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a fatal error, so no return code is checked
    // below. It must outlive the decompressor that points to it.
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    for (auto _ : s) {
        jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&d, TRUE);
        // Must stand between the two calls: reading the header sets the default colour space, and
        // starting the decompression fixes the choice.
        d.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&d);
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the
        // next row of the packed buffer.
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = &out[static_cast<size_t>(d.output_scanline) * kWidth * 3];
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        benchmark::DoNotOptimize(out.data());
    }
    // The object is created once and reused by each iteration, so its creation and destruction
    // stay outside the timing.
    jpeg_destroy_decompress(&d);
}

// Keeps each run's time per iteration so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            // The median of the repetitions when there are several, else the one run.
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || r.run_type == Run::RT_Iteration) {
                std::string name = r.benchmark_name();
                // A full name such as "OwnDecoder/422/min_time:0.500/repeats:7" is cut to
                // "OwnDecoder/422", the key main looks up. The cut also removes the ending that
                // marks a median, so the median and the single runs share one key.
                name = name.substr(0, name.find("/min_time"));
                // With seven repetitions the first run fills the entry, later runs leave it alone,
                // and the median then replaces it.
                if (median || times.find(name) == times.end() || r.repetitions <= 1) {
                    times[name] = r.GetAdjustedRealTime();
                }
            }
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK_CAPTURE(OwnDecoder, 422, JpegTest::Sampling::S422)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(7);
BENCHMARK_CAPTURE(LibjpegTurbo, 422, JpegTest::Sampling::S422)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(7);
BENCHMARK_CAPTURE(OwnDecoder, 420, JpegTest::Sampling::S420)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(7);
BENCHMARK_CAPTURE(LibjpegTurbo, 420, JpegTest::Sampling::S420)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(7);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* sampling : {"422", "420"}) {
        auto own = reporter.times.find(std::string("OwnDecoder/") + sampling);
        auto ref = reporter.times.find(std::string("LibjpegTurbo/") + sampling);
        // A benchmark that was filtered out or failed has no entry, and its sampling prints no
        // line. As an example, 6 ms against 5 ms prints a ratio of 1.20.
        if (own != reporter.times.end() && ref != reporter.times.end() && ref->second > 0) {
            std::printf("1920x1080 q85 %s: %.3f ms vs libjpeg-turbo %.3f ms, ratio %.2f\n", sampling, own->second,
                        ref->second, own->second / ref->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
