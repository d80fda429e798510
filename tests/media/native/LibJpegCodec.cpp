/*
 * Produces deterministic pictures, turns them into JPEG streams with libjpeg and decodes those
 * streams again as a reference. A picture normally goes through the encoder first; the stream is
 * then decoded, or searched and edited as plain bytes to build special cases. Errors inside
 * libjpeg jump back into the calling function, which returns an empty vector, so callers test for
 * that. No state is kept between calls.
 */
#include "LibJpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace JpegTest {

namespace {

// The base must stay the first member: libjpeg only knows a pointer to it, and OnError casts that
// pointer back to the whole structure.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. The jump
// needs the function that called setjmp to be still active.
void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
// Silences warnings and trace messages, which libjpeg would otherwise print; a warning does not
// stop the work.
void OnMessage(j_common_ptr, int) {}

} // namespace

std::vector<uint8_t> MakePicture(int width, int height, unsigned seed) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // Unsigned arithmetic wraps by definition, so a seed gives the same picture everywhere. The +
    // 1 keeps seed 0 from starting at state 0.
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Uses high bits because the low bits of such a generator repeat quickly. The result
            // lies between -16 and 15.
            int noise = static_cast<int>((state >> 24) & 31) - 16;
            // Dividing by width - 1 makes the last column reach 255; a width of 1 would divide by
            // zero, hence the fallback.
            int r = (x * 255) / (width > 1 ? width - 1 : 1);
            int g = (y * 255) / (height > 1 ? height - 1 : 1);
            // Cells of 7 x 5 pixels do not line up with the 8 x 8 blocks, so edges fall inside
            // blocks.
            int b = ((x / 7 + y / 5) & 1) ? 220 : 40; // hard edges
            if ((x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) < (width * height) / 16) {
                r = 255 - r; // a disc with sharp borders
            }
            int fine = ((x ^ y) & 3) * 12;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Needed because the sums leave the byte range: red can reach 255 + 15 + 36 = 306, and
            // blue can fall to 40 - 16 - 36 = -12.
            auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            p[0] = clamp(r + noise + fine);
            p[1] = clamp(g + noise);
            p[2] = clamp(b + noise - fine);
        }
    }
    return rgb;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& rgb, int width, int height, const EncodeOptions& o) {
    jpeg_compress_struct c;
    ErrorManager err;
    c.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&c);
    // Starting from a null buffer, libjpeg allocates and grows the output itself; it belongs to
    // this function, which must free it.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    std::vector<uint8_t> input;
    if (o.sampling == Sampling::Grey) {
        c.input_components = 1;
        c.in_color_space = JCS_GRAYSCALE;
        input.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < input.size(); ++i) {
            // The weights add up to 256, so the shift maps white back to exactly 255.
            input[i] = static_cast<uint8_t>((rgb[3 * i] * 77 + rgb[3 * i + 1] * 150 + rgb[3 * i + 2] * 29) >> 8);
        }
    } else if (o.cmyk) {
        c.input_components = 4;
        c.in_color_space = JCS_CMYK;
        input.resize(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            for (int k = 0; k < 3; ++k)
                input[4 * i + k] = rgb[3 * i + k];
            // The RGB bytes serve as C, M and Y unconverted; the colours are arbitrary, only the
            // four components count.
            input[4 * i + 3] = 0;
        }
    } else {
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        input = rgb;
    }
    // Reads the input colour space and resets the other parameters, so it must come after the
    // former and before quality, sampling and restart interval.
    jpeg_set_defaults(&c);
    // TRUE limits quantisation values to 255, as baseline JPEG requires.
    jpeg_set_quality(&c, o.quality, TRUE);
    if (o.sampling != Sampling::Grey && !o.cmyk) {
        // Only the ratio to the largest factor subsamples: luma 2 x 2 over chroma 1 x 1 halves
        // chroma both ways, while 1 x 2 for every component keeps full resolution.
        int lumaH = 1, lumaV = 1, chromaH = 1, chromaV = 1;
        switch (o.sampling) {
        case Sampling::S422:
            lumaH = 2;
            break;
        case Sampling::S420:
            lumaH = lumaV = 2;
            break;
        case Sampling::S440:
            lumaV = 2;
            break;
        case Sampling::S444Tall:
            lumaV = chromaV = 2;
            break;
        case Sampling::S444Wide:
            lumaH = chromaH = 2;
            break;
        default:
            break;
        }
        c.comp_info[0].h_samp_factor = lumaH;
        c.comp_info[0].v_samp_factor = lumaV;
        for (int i = 1; i < 3; ++i) {
            c.comp_info[i].h_samp_factor = chromaH;
            c.comp_info[i].v_samp_factor = chromaV;
        }
    }
    c.restart_interval = o.restartInterval;
    if (o.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    const int stride = width * c.input_components;
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &input[static_cast<size_t>(c.next_scanline) * stride];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& jpeg, int* width, int* height) {
    jpeg_decompress_struct d;
    ErrorManager err;
    d.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    std::vector<uint8_t> out;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return {};
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    // Must be set between reading the header, which picks a default, and starting the decode. It
    // gives the byte order of the decoder under test, and three equal bytes per pixel for grey.
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    *width = d.output_width;
    *height = d.output_height;
    out.resize(static_cast<size_t>(d.output_width) * d.output_height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &out[static_cast<size_t>(d.output_scanline) * d.output_width * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return out;
}

std::vector<uint8_t> StripDht(const std::vector<uint8_t>& jpeg) {
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    size_t p = 2;
    // Walks segment by segment; the bound keeps the marker and both length bytes readable.
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
        uint8_t m = jpeg[p + 1];
        // Entropy-coded data follows the SOS segment and has no length fields, so the walk ends
        // and the rest is copied unchanged.
        if (m == 0xDA)
            break;
        size_t len = (jpeg[p + 2] << 8) | jpeg[p + 3];
        if (m != 0xC4)
            out.insert(out.end(), jpeg.begin() + p, jpeg.begin() + p + 2 + len);
        p += 2 + len;
    }
    out.insert(out.end(), jpeg.begin() + p, jpeg.end());
    return out;
}

// A plain byte search, not a segment walk. Entropy-coded data cannot match by chance, since a 0xFF
// there is followed by a zero byte or belongs to a real marker.
long FindMarker(const std::vector<uint8_t>& jpeg, uint8_t marker) {
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return static_cast<long>(i);
    }
    return -1;
}

} // namespace JpegTest
