/*
 * Builds a whole AVI file in memory as a byte string and edits JPEG byte strings segment by
 * segment. The Put helpers append little-endian fields, Chunk wraps bytes with a code and size,
 * and List is a Chunk whose data starts with a type code. The file is nested from the inside out:
 * BuildMjpegAvi completes headers, frames and index first and wraps them in the RIFF chunk last,
 * because each size must be known before its data is appended. StripHuffmanTables and PadFrame
 * count on the first two input bytes being the JPEG start marker.
 */
#include "tests/support/AviWriter.h"

#include <cstdint>

namespace TestSupport {

namespace {

// Low byte first whatever the host's byte order, as RIFF wants: 0x00010203 is stored as 03 02 01
// 00.
void Put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void Put16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// Copies four bytes by count and does not stop at a zero, so a code of four zero bytes goes in
// whole. `code` must point to at least four bytes.
void PutFourCc(std::string& out, const char* code) {
    out.append(code, 4);
}

// A chunk: code, size, data and a pad byte to an even length.
std::string Chunk(const char* code, const std::string& data) {
    std::string out;
    PutFourCc(out, code);
    // The size counts the data alone, without the 8 header bytes or the pad byte: 3 data bytes
    // store size 3 in a chunk of 12 bytes.
    Put32(out, static_cast<uint32_t>(data.size()));
    out += data;
    if (data.size() % 2)
        out.push_back('\0');
    return out;
}

std::string List(const char* type, const std::string& content) {
    std::string data;
    // The type code is part of the data, so the stored size of a list is its content plus 4.
    PutFourCc(data, type);
    data += content;
    return Chunk("LIST", data);
}

constexpr uint32_t kSoundRate = 8000;
constexpr uint32_t kHasIndex = 0x10;
constexpr uint32_t kKeyFrame = 0x10;

// The order and widths of these fields are the file format; a reader finds them by position. With
// scale 1, the video passes its frame rate, so one unit is a frame, and the sound passes 8000, so
// one unit is a sample. A sampleSize of 0 says that the units vary in size, as JPEG frames do.
std::string StreamHeader(const char* type, const char* handler, uint32_t scale, uint32_t rate, uint32_t length,
                         uint32_t bufferSize, uint32_t sampleSize, int width, int height) {
    std::string h;
    PutFourCc(h, type);
    PutFourCc(h, handler);
    Put32(h, 0);      // flags
    Put16(h, 0);      // priority
    Put16(h, 0);      // language
    Put32(h, 0);      // initial frames
    Put32(h, scale);  // scale
    Put32(h, rate);   // rate: rate / scale units per second
    Put32(h, 0);      // start
    Put32(h, length); // length in units
    Put32(h, bufferSize);
    Put32(h, 0xFFFFFFFF); // quality
    Put32(h, sampleSize);
    Put16(h, 0);
    Put16(h, 0);
    Put16(h, static_cast<uint16_t>(width));
    Put16(h, static_cast<uint16_t>(height));
    return Chunk("strh", h);
}

} // namespace

std::string BuildMjpegAvi(const MjpegAvi& avi) {
    const uint32_t frameCount = static_cast<uint32_t>(avi.frames.size());
    // Whole-number division, so framesPerSecond must not be 0. At 10 frames per second each frame
    // gets 800 samples, which is 1600 bytes of sound.
    const uint32_t samplesPerFrame = kSoundRate / static_cast<uint32_t>(avi.framesPerSecond);
    uint32_t largest = 0;
    for (const std::string& frame : avi.frames)
        largest = frame.size() > largest ? static_cast<uint32_t>(frame.size()) : largest;

    std::string mainHeader;
    // Microseconds per frame: 100000 at 10 frames per second.
    Put32(mainHeader, 1000000u / static_cast<uint32_t>(avi.framesPerSecond));
    // Bytes per second, reckoned as if every frame were as large as the largest.
    Put32(mainHeader, largest * static_cast<uint32_t>(avi.framesPerSecond));
    Put32(mainHeader, 0);
    Put32(mainHeader, kHasIndex);
    Put32(mainHeader, frameCount);
    Put32(mainHeader, 0);
    // The stream count must match the number of "strl" lists added below.
    Put32(mainHeader, avi.withSound ? 2 : 1);
    Put32(mainHeader, largest);
    Put32(mainHeader, static_cast<uint32_t>(avi.width));
    Put32(mainHeader, static_cast<uint32_t>(avi.height));
    for (int i = 0; i < 4; ++i)
        Put32(mainHeader, 0);

    std::string bitmap;
    // The size of this structure itself: the fields from here to the last zero add up to 40 bytes.
    Put32(bitmap, 40);
    Put32(bitmap, static_cast<uint32_t>(avi.width));
    Put32(bitmap, static_cast<uint32_t>(avi.height));
    Put16(bitmap, 1);
    Put16(bitmap, 24);
    PutFourCc(bitmap, "MJPG");
    // The size of the decoded picture at 3 bytes per pixel, not of the JPEG data.
    Put32(bitmap, static_cast<uint32_t>(avi.width * avi.height * 3));
    Put32(bitmap, 0);
    Put32(bitmap, 0);
    Put32(bitmap, 0);
    Put32(bitmap, 0);

    std::string headers = Chunk("avih", mainHeader);
    headers += List("strl", StreamHeader("vids", "MJPG", 1, static_cast<uint32_t>(avi.framesPerSecond), frameCount,
                                         largest, 0, avi.width, avi.height) +
                                Chunk("strf", bitmap));
    if (avi.withSound) {
        std::string wave;
        Put16(wave, 1); // PCM
        Put16(wave, 1);
        Put32(wave, kSoundRate);
        // Bytes per second, then bytes per sample and bits per sample: these three must agree with
        // the 16-bit mono format.
        Put32(wave, kSoundRate * 2);
        Put16(wave, 2);
        Put16(wave, 16);
        Put16(wave, 0);
        // The sound list must follow the video list: a stream's number is its place in the
        // headers, and the chunk codes "00dc" and "01wb" below name streams 0 and 1.
        headers += List("strl", StreamHeader("auds", "\0\0\0\0", 1, kSoundRate, samplesPerFrame * frameCount,
                                             samplesPerFrame * 2, 2, 0, 0) +
                                    Chunk("strf", wave));
    }

    std::string movi;
    std::string index;
    const std::string silence(samplesPerFrame * 2, '\0');
    for (const std::string& frame : avi.frames) {
        // Offsets count from the "movi" code, which sits 4 bytes before the list's content.
        PutFourCc(index, "00dc");
        Put32(index, kKeyFrame);
        // Taken before the chunk is appended, so it points at the chunk's own header. The first
        // frame is at 4; if it has 10 bytes, its chunk takes 18 and the next one starts at 22.
        Put32(index, static_cast<uint32_t>(movi.size() + 4));
        Put32(index, static_cast<uint32_t>(frame.size()));
        movi += Chunk("00dc", frame);
        if (avi.withSound) {
            PutFourCc(index, "01wb");
            Put32(index, kKeyFrame);
            Put32(index, static_cast<uint32_t>(movi.size() + 4));
            Put32(index, static_cast<uint32_t>(silence.size()));
            movi += Chunk("01wb", silence);
        }
    }

    std::string body;
    PutFourCc(body, "AVI ");
    body += List("hdrl", headers);
    body += List("movi", movi);
    body += Chunk("idx1", index);
    return Chunk("RIFF", body);
}

// Walks the marker segments between the start marker and the scan and copies all but the DHT ones.
std::string StripHuffmanTables(const std::string& jpeg) {
    std::string out = jpeg.substr(0, 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[at + 1]);
        // The length is stored high byte first and includes its own two bytes but not the marker,
        // so a whole segment takes 2 + length bytes.
        const size_t length =
            (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        if (marker == 0xDA) // start of scan: the rest is entropy data
            break;
        if (marker != 0xC4)
            out += jpeg.substr(at, 2 + length);
        at += 2 + length;
    }
    // The walk stops at the scan or at a byte that is no marker; everything from there on is
    // copied unchanged.
    out += jpeg.substr(at);
    return out;
}

// Grows in steps of one full comment segment, 65537 bytes, so the result can be well over `size`.
// A frame already large enough comes back unchanged.
std::string PadFrame(const std::string& jpeg, size_t size) {
    std::string padding;
    while (jpeg.size() + padding.size() < size) {
        // The largest body a segment can have: with the two length bytes it makes 65535, the limit
        // of the 16-bit length field.
        const size_t body = 65533;
        padding += "\xFF\xFE";
        padding.push_back(static_cast<char>((body + 2) >> 8));
        padding.push_back(static_cast<char>((body + 2) & 0xFF));
        padding += std::string(body, 'P');
    }
    return jpeg.substr(0, 2) + padding + jpeg.substr(2);
}

std::string DamageFrame(const std::string& jpeg) {
    // A frame shorter than 24 bytes comes back whole.
    return jpeg.substr(0, jpeg.size() < 24 ? jpeg.size() : 24);
}

} // namespace TestSupport
