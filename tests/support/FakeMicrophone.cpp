/*
 * Builds a Media Foundation audio type and tone-filled samples from one format description. Both
 * functions take the block size from that same format, so the type and the bytes in a sample
 * agree. The type comes back through an out pointer with an HRESULT, a sample as a pointer that is
 * null on failure.
 */
#include "tests/support/FakeMicrophone.h"

#include <mfapi.h>

#include <cmath>
#include <cstring>

namespace TestSupport {

HRESULT MakeMicrophoneType(const FakeMicrophoneFormat& format, IMFMediaType** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComPointer<IMFMediaType> type;
    HRESULT hr = MFCreateMediaType(type.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    if (SUCCEEDED(hr))
        hr = type->SetGUID(MF_MT_SUBTYPE, format.subtype);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, format.samplesPerSecond);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, format.channels);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, format.bitsPerSample);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, format.BlockAlign());
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, format.samplesPerSecond * format.BlockAlign());
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    // Handed over only once every attribute is set; an earlier failure leaves the caller's pointer
    // null.
    if (SUCCEEDED(hr))
        hr = CopyToOut(out, type);
    return hr;
}

ComPointer<IMFSample> MakeMicrophoneSample(const FakeMicrophoneFormat& format, LONGLONG duration) {
    const DWORD bytes = format.BytesFor(duration);
    ComPointer<IMFSample> sample;
    ComPointer<IMFMediaBuffer> buffer;
    // A duration shorter than one frame gives no sample: at 48 kHz, 208 units come to 0.998 of a
    // frame, cut to 0 bytes.
    if (bytes == 0 || FAILED(MFCreateSample(sample.ReleaseAndGetAddressOf())) ||
        FAILED(MFCreateMemoryBuffer(bytes, buffer.ReleaseAndGetAddressOf())))
        return nullptr;
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(&data, nullptr, nullptr)))
        return nullptr;
    // A 440 Hz tone at a tenth of full scale in every channel.
    const UINT32 frames = bytes / format.BlockAlign();
    // Any subtype but float is written as 16-bit integers, so such a format needs bitsPerSample
    // 16.
    const bool isFloat = IsEqualGUID(format.subtype, MFAudioFormat_Float) != FALSE;
    for (UINT32 i = 0; i < frames; ++i) {
        const double value = 0.1 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / format.samplesPerSecond);
        for (UINT32 c = 0; c < format.channels; ++c) {
            // Channels are interleaved: in float stereo, channel 1 of frame 1 starts at byte 8 + 4
            // = 12.
            BYTE* at = data + static_cast<size_t>(i) * format.BlockAlign() + c * (format.bitsPerSample / 8);
            if (isFloat) {
                const float f = static_cast<float>(value);
                memcpy(at, &f, sizeof f);
            } else {
                const short s = static_cast<short>(value * 32767);
                memcpy(at, &s, sizeof s);
            }
        }
    }
    buffer->Unlock();
    // A new memory buffer has a current length of 0; without this its readers would find no sound.
    if (FAILED(buffer->SetCurrentLength(bytes)) || FAILED(sample->AddBuffer(buffer)) ||
        FAILED(sample->SetSampleDuration(duration)))
        return nullptr;
    return sample;
}

} // namespace TestSupport
