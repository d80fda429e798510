/*
 * Builds the recordings on disk when Get is first called and hands out the same set of paths from
 * then on. Make loads the committed camera frames, varies copies of one 20-frame AVI description,
 * and then writes a few files for the test media source from a single description that it changes
 * between writes. File names are appended directly to the scratch folder, so that path has to end
 * with a separator.
 */
#include "PlaybackFiles.h"

#include <vector>

#include "tests/support/AviWriter.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestMediaSource.h"
#include "tests/support/TestPaths.h"

using namespace TestSupport;

namespace PlaybackFiles {

namespace {

std::string Fixture(const wchar_t* name) {
    return ReadFileBytes(SourcePath(std::wstring(L"tests/fixtures/camera/") + name));
}

void Write(const std::wstring& path, const MjpegAvi& avi) {
    WriteFileBytes(path, BuildMjpegAvi(avi));
}

Files Make() {
    Files files;
    files.folder = MakeScratchDirectory(L"playback");
    files.firstFrame = Fixture(L"quadrants-320x240.jpg");

    MjpegAvi avi;
    avi.width = kWidth;
    avi.height = kHeight;
    avi.framesPerSecond = kFramesPerSecond;
    // 20 frames at 10 per second last 2 s; the copies made below keep this size and rate and
    // replace only the frames.
    avi.frames.assign(20, files.firstFrame);

    files.quadrants = files.folder + L"quadrants.avi";
    Write(files.quadrants, avi);
    files.quadrantsUpper = files.folder + L"QUADRANTS-UPPER.AVI";
    Write(files.quadrantsUpper, avi);
    MjpegAvi longAvi = avi;
    longAvi.frames.assign(600, files.firstFrame);
    files.longQuadrants = files.folder + L"long-quadrants.avi";
    Write(files.longQuadrants, longAvi);

    // Frames without Huffman tables, made from frames coded with the standard ones.
    const std::string stripped = StripHuffmanTables(Fixture(L"quadrants-320x240-std.jpg"));
    const std::string strippedMagenta = StripHuffmanTables(Fixture(L"solid-magenta-320x240-std.jpg"));
    MjpegAvi noTables = avi;
    noTables.frames.assign(20, stripped);
    noTables.frames.insert(noTables.frames.end(), 5, strippedMagenta);
    files.noTables = files.folder + L"no-tables.avi";
    Write(files.noTables, noTables);

    const std::string magenta = Fixture(L"solid-magenta-320x240.jpg");
    MjpegAvi halves = avi;
    // The picture changes at frame 10, which is 1 s in, so a seek to 600 per mille lands at 1.2 s,
    // among the magenta frames.
    halves.frames.assign(10, files.firstFrame);
    halves.frames.insert(halves.frames.end(), 10, magenta);
    files.halves = files.folder + L"halves.avi";
    Write(files.halves, halves);
    MjpegAvi oneFrame = avi;
    oneFrame.frames.assign(1, files.firstFrame);
    files.oneFrame = files.folder + L"one-frame.avi";
    Write(files.oneFrame, oneFrame);

    // Larger than a pool buffer of width x height x 2 bytes.
    const std::string oversized = PadFrame(magenta, kWidth * kHeight * 2 + 4096);
    // The bad frames sit at indexes 10 and 11 of 20, so magenta can only show if playback gets
    // past both.
    MjpegAvi damaged = avi;
    damaged.frames.assign(10, files.firstFrame);
    damaged.frames.push_back(DamageFrame(files.firstFrame));
    damaged.frames.push_back(oversized);
    damaged.frames.insert(damaged.frames.end(), 8, magenta);
    files.damaged = files.folder + L"damaged.avi";
    Write(files.damaged, damaged);

    const std::string whole = BuildMjpegAvi(avi);
    files.cutShort = files.folder + L"cut-short.avi";
    WriteFileBytes(files.cutShort, whole.substr(0, whole.size() / 2));

    // The quadrant frame with its samples said to be of 12 bits: a frame the decoder refuses.
    std::string twelveBit = files.firstFrame;
    // The baseline frame header starts with this marker, followed by two length bytes and then the
    // sample precision, hence the offset of 4.
    const size_t sof = twelveBit.find("\xFF\xC0");
    if (sof != std::string::npos && sof + 4 < twelveBit.size())
        twelveBit[sof + 4] = 12;
    MjpegAvi undecodable = avi;
    undecodable.frames.assign(20, twelveBit);
    files.undecodable = files.folder + L"undecodable.avi";
    Write(files.undecodable, undecodable);

    TestMediaFile media;
    media.width = kWidth;
    media.height = kHeight;
    media.framesPerSecond = kFramesPerSecond;
    media.frames = 20;
    media.magentaFrom = 10;
    files.rgbBottomUp = files.folder + L"bottom-up.mp4";
    WriteTestMediaFile(files.rgbBottomUp, media);
    // The description is reused, so the negative height set here also applies to the file without
    // a decoder.
    media.height = -kHeight;
    files.rgbTopDown = files.folder + L"top-down.wmv";
    WriteTestMediaFile(files.rgbTopDown, media);
    media.videoFourcc = MAKEFOURCC('P', 'X', 'N', 'D');
    files.noDecoder = files.folder + L"no-decoder.mp4";
    WriteTestMediaFile(files.noDecoder, media);

    files.notAvi = files.folder + L"recording.mp4";
    // A run of one repeated byte has no RIFF signature or other container header.
    WriteFileBytes(files.notAvi, std::string(4096, '\x11'));
    // Only the path is set; creating this file would break the failed-open test.
    files.missing = files.folder + L"no-such-file.avi";
    return files;
}

} // namespace

const Files& Get() {
    // Initialised on the first call, and the reference stays valid until the process exits.
    static const Files files = Make();
    return files;
}

} // namespace PlaybackFiles
