#pragma once
// The sink writer of a recording and its streams: creating the writer (with hardware
// encoders when it can), the RGB32 type of the composed frames, the encoded video type (H.264
// Main profile on Windows 8 and later, WMV1 before), the smaller sizes tried when the encoder
// refuses a size, the audio stream (AAC 44.1 kHz stereo, or the microphone's own format before
// Windows 8) and the encoder's settings (quality-based rate control, quality 76, a group of
// pictures of 8). The recorder runs these steps in order; each returns the first failure.

#include <mfidl.h>
#include <mfreadwrite.h>
#include <mftransform.h>

#include <string>

#include "foundation/ComPointer.h"
#include "media/RecorderPlatform.h"
#include "media/RecordingRules.h"

// The encoded video stream: its subtype and its average bit rate in bits per second.
struct VideoStreamDescriptor {
    GUID subtype;
    UINT32 averageBitRate;
};

// The RGB32 type of the composed frames: the size, the frame rate, progressive, every sample
// independent and of a fixed size.
HRESULT CreateRecordSourceType(Recording::FrameSize size, UINT32 rateNumerator, UINT32 rateDenominator,
                               IMFMediaType** out);

// Adds the encoded video stream: the descriptor's subtype and bit rate with the source's size,
// rate and interlace mode; on Windows 8 and later also H.264 Main profile, full range and
// fixed-size samples; quality-based rate control, quality 76, no B-frames, low latency.
HRESULT ConfigureVideoOutputType(const VideoStreamDescriptor& descriptor, IMFMediaType* source, IMFSinkWriter* writer,
                                 DWORD* streamIndex, bool windows8OrLater);

// The encoded stream above, then the RGB32 input of the composed frames on it (with the
// system's colour converter registered in this process so the writer can reach the
// encoder's input format).
HRESULT ConfigureVideoInputType(const VideoStreamDescriptor& descriptor, IMFMediaType* source, IMFSinkWriter* writer,
                                DWORD* streamIndex, bool windows8OrLater);

// A sink writer for `path`, asking for hardware encoders; when the system refuses that, a
// writer without them. `attributeRoom` is the attribute store's initial size.
HRESULT CreateRecordSinkWriter(RecorderPlatform::SinkWriterFactory factory, const std::wstring& path,
                               UINT32 attributeRoom, ComPointer<IMFSinkWriter>* writer);

// After the encoder refused `*size`: drops `*writer` (it never began writing, so there is
// nothing to finalise), makes a new one and tries the next smaller size
// (Recording::StepDownOutputSize), again and again until a size is taken, the width would drop
// to 64 or below, or no writer can be made. On success `*size` and the source type's frame
// size hold the size the encoder took.
HRESULT RecreateSinkWriter(RecorderPlatform::SinkWriterFactory factory, ComPointer<IMFSinkWriter>* writer,
                           const VideoStreamDescriptor& descriptor, IMFMediaType* source, const std::wstring& path,
                           DWORD* streamIndex, Recording::FrameSize* size, bool windows8OrLater);

// Adds the microphone's stream: AAC 44.1 kHz stereo 192 kbit/s on Windows 8 and later, from the
// microphone's float samples (or its 16-bit PCM ones, as a PCM microphone delivers them), the
// reader's own format before. Logs the result of each step. `inputType` (may be null) receives
// the type the writer takes the samples in.
HRESULT AddAudioStream(IMFSinkWriter* writer, IMFSourceReader* reader, bool windows8OrLater, DWORD* streamIndex,
                       IMFMediaType** inputType = nullptr);

// The video encoder's group of pictures (8), rate control (quality-based) and quality (76)
// through its ICodecAPI; what the encoder refuses is left as it is.
void ConfigureVideoEncoder(IMFSinkWriter* writer, DWORD videoStreamIndex);

// Logs the hardware encoders of `subtype` and activates the first into `out` (null: none
// wanted). MF_E_TOPO_CODEC_NOT_FOUND when there is none.
HRESULT LogHardwareEncoders(const GUID& subtype, IMFTransform** out);
