#pragma once
// Decoder of one JPEG image held in memory (one MJPG video frame) into packed 24-bit B, G, R
// pixels. A C-style module around one state record that the caller owns and zeroes before each
// call; the decoder allocates its working buffers inside the record and frees them before it
// returns.
//
// Decoded: 8-bit Huffman frames, sequential (baseline and extended, one interleaved scan) or
// progressive (all scans), of 1 or 3 components (grey, YCbCr, or RGB after an Adobe segment),
// sampled 4:4:4 (every component with the same factors, 1 x 1 or e.g. 1 x 2), 4:2:2 (luma 2 x 1)
// or 4:2:0 (luma 2 x 2), with or without restart intervals.
// A frame without Huffman tables uses the standard tables of ITU-T T.81 K.3. Success means that
// every pixel of the image was written; damaged entropy data is concealed, not fatal.

#include <cstddef>
#include <cstdint>

typedef unsigned char BYTE;

// Error codes of the module; DecodeJpegFrame turns every one into 1.
enum JpegError : int {
    JPEG_OK = 0,
    JPEG_ERR_UNSUPPORTED = -1,         // precision, scan layout, sampling, colour or frame mode not decoded
    JPEG_ERR_PRIMITIVE = -2,           // a decoding step failed
    JPEG_ERR_END_OF_DATA = -3,         // end of data reached while reading the headers
    JPEG_ERR_OUT_OF_MEMORY = -4,       // a working buffer could not be allocated
    JPEG_ERR_BAD_LENGTH = -5,          // segment length inconsistent with its content
    JPEG_ERR_BAD_DHT = -6,             // bad Huffman table (definition or reference)
    JPEG_ERR_BAD_DQT_ID = -7,          // quantisation table identifier above 3
    JPEG_ERR_BAD_SCAN_COUNT = -8,      // scan component count outside 1..4
    JPEG_ERR_BAD_FRAME = -9,           // bad frame header
    JPEG_ERR_BAD_SCAN_COMPONENT = -10, // scan names a component the frame does not have
    JPEG_ERR_BAD_GREY_SAMPLING = -11,  // greyscale component not sampled 1 x 1
    JPEG_ERR_BAD_QUANT_REF = -12,      // a component's quantisation table was never defined
    JPEG_ERR_NULL_STATE = -13,
};

enum JpegSampling : int { JPEG_SS_444 = 0, JPEG_SS_422 = 1, JPEG_SS_420 = 2, JPEG_SS_OTHER = 3 };
enum JpegColor : int {
    JPEG_CLR_UNKNOWN = 0,
    JPEG_CLR_GREY = 1,
    JPEG_CLR_RGB = 2,
    JPEG_CLR_YCBCR = 3,
    JPEG_CLR_CMYK = 4,
    JPEG_CLR_YCCK = 5,
    JPEG_CLR_BGR = 6
};
enum JpegFrameMode : int {
    JPEG_MODE_NONE = 0,
    JPEG_MODE_SEQUENTIAL = 1,
    JPEG_MODE_PROGRESSIVE = 2,
    JPEG_MODE_LOSSLESS = 3
};

// Processor paths: the generic (plain C++) kernels, or the SSE2 kernels where the target has them.
enum JpegCpuPath : int { JPEG_PATH_GENERIC = 0, JPEG_PATH_AUTO = 1 };

struct JpegHuffmanSpec; // the decoding tables built from one DHT table

struct JpegComponent {
    int id;
    int h, v;        // sampling factors
    int tq;          // quantisation table index
    int td, ta;      // DC and AC Huffman table indices
    int hSub, vSub;  // subsampling relative to the frame (2 or 1)
    int dcPred;      // DC predictor
    int blockOffset; // index of the component's first block inside an MCU
    int planeWidth;  // samples across one MCU row of this component (a multiple of 8)
    int trueWidth;   // samples of the image width in this component
    int trueHeight;  // rows of the image height in this component
    std::ptrdiff_t planeStride;
    BYTE* planeMem;     // owned: the component plane of one MCU row with its margins
    BYTE* plane;        // first sample of row 0 inside planeMem
    BYTE* rowMem;       // owned: saved rows carried across MCU rows (4:2:0 context)
    int16_t* coefImage; // owned: progressive frames: the whole component's coefficients
    int blocksAcross;   // blocks per row of coefImage (MCU-padded)
    int blocksDown;
};

struct JpegQuantTable {
    uint16_t raw[64];    // zig-zag order
    int32_t inverse[64]; // dequantisation factors in zig-zag order
    int valid;
};

struct JpegHuffmanTable {
    BYTE counts[16];
    BYTE values[256];
    JpegHuffmanSpec* spec; // owned
    int valid;
    int needsAllocation;
};

// The entropy decoder's bit reader over the scan data.
struct JpegBitState {
    const BYTE* pos;
    const BYTE* end;
    uint64_t acc; // bits, most significant first
    int bits;     // valid bits in acc (real data followed by padding)
    int padBits;  // zero bits appended after the data ran out or a marker was met
    int broken;   // entropy data failed: skip to the next restart interval
};

struct JpegDecoderState {
    int initialized;
    int cpuPath;

    // source
    const BYTE* data;
    std::size_t length;
    std::size_t position;

    // frame header
    int width, height;
    int componentCount;
    int precision;
    int sampling;
    int color;
    int frameMode;

    // application segments and comment
    int jfifSeen, jfifMajor, jfifMinor, jfifUnits, jfifXDensity, jfifYDensity, jfifThumbWidth, jfifThumbHeight;
    int jfxxSeen, jfxxCode;
    int adobeSeen, adobeVersion, adobeFlags0, adobeFlags1, adobeTransform;
    char* comment; // owned, NUL-terminated
    int commentLength;

    // restarts
    int restartInterval;
    int restartCountdown;
    int expectedRestart;
    int pendingMarker;

    // scan
    int ls, ss, se, ah, al;
    int lastScanComponent;
    int scanCount;
    int scanOrder[4]; // frame component index of each scan component
    int eobRun;       // progressive AC scans: blocks left in the current end-of-band run
    int scansDecoded;

    JpegComponent components[4];
    JpegQuantTable quant[4];
    JpegHuffmanTable dcTables[4];
    JpegHuffmanTable acTables[4];
    JpegBitState bitState;

    // MCU geometry
    int mcuWidth, mcuHeight;
    int mcusAcross, mcusDown;
    int paddedWidth, paddedHeight;
    int padRight, padBottom;
    int rowsInMcuRow;
    int blocksPerMcu;
    int16_t* coefMem;       // owned: the MCU-row coefficient buffer (raw allocation)
    int16_t* coef;          // 16-byte aligned start inside coefMem
    BYTE* workMem;          // owned: rows for upsampling and colour conversion
    int blockComponent[10]; // component of each block of an MCU
    int blockX[10], blockY[10];

    // destination
    BYTE* out;
    std::ptrdiff_t outStride;
    int outWidth, outHeight, outChannels, outColor, outPrecision;
};

// Decodes one frame. `format` 1 asks for packed B, G, R; `outSize` must equal width x height x 3.
// *width and *height receive the frame size from the header, 0 when the header cannot be read.
// Returns 0 when the whole image was written, 1 on any failure.
int DecodeJpegFrame(int length, const BYTE* data, BYTE* out, int outSize, int* width, int* height, int format,
                    JpegDecoderState* state);

// Module operations, also used by the tests.
int JpegStateInit(JpegDecoderState* state);
int JpegSetSource(JpegDecoderState* state, const BYTE* data, std::size_t length);
int JpegReadHeader(JpegDecoderState* state);
int JpegSetDestination(JpegDecoderState* state, BYTE* out, std::ptrdiff_t stride, int width, int height, int channels,
                       int color, int precision);
int JpegDecodeImage(JpegDecoderState* state);
void JpegStateFree(JpegDecoderState* state);

// Chooses the kernels for a state (JPEG_PATH_GENERIC or JPEG_PATH_AUTO).
void InitJpegCpuPath(JpegDecoderState* state, int kind);
