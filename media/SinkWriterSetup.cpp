// The sink writer's set-up for a recording. Every step runs only while all before it
// succeeded and the first failure is returned, so a refused size or type leaves the writer
// without a half-made stream.

#include "media/SinkWriterSetup.h"

#include <strmif.h>
#include <mfapi.h>
#include <mferror.h>
#include <wmcodecdsp.h>

#include <string>

#include "foundation/FileHelpers.h"
#include "foundation/Log.h"

namespace {

// The encoder settings that travel as attributes of the encoded type and through ICodecAPI.
const GUID kCodecGopOpen = {0xB1D5D4A6, 0x3300, 0x49B1, {0xAE, 0x61, 0xA0, 0x99, 0x37, 0xAB, 0x0E, 0x49}};
const GUID kCodecGopSize = {0x95F31B26, 0x95A4, 0x41AA, {0x93, 0x03, 0x24, 0x6A, 0x7F, 0xC6, 0xEE, 0xF1}};
const GUID kCodecRateControlMode = {0x1C0608E9, 0x370C, 0x4710, {0x8A, 0x58, 0xCB, 0x61, 0x81, 0xC4, 0x24, 0x23}};
const GUID kCodecQuality = {0xFCBF57A3, 0x7EA5, 0x4B0C, {0x96, 0x44, 0x69, 0xB4, 0x0C, 0x39, 0xC3, 0x91}};
const GUID kCodecBPictureCount = {0x8D390AAC, 0xDC5C, 0x4200, {0xB5, 0x7F, 0x81, 0x4D, 0x04, 0xBA, 0xBA, 0xB2}};
const GUID kCodecLowLatency = {0x9D3ECD55, 0x89E8, 0x490A, {0x97, 0x0A, 0x0C, 0x95, 0x48, 0xD5, 0xA5, 0x6E}};

constexpr UINT32 kRateControlQualityBased = 3;
constexpr UINT32 kQuality = 76;
// At 30 frames per second, the most a recording runs at, a group of 8 means a key frame about
// every 0.27 seconds (8 / 30).
constexpr UINT32 kGopSize = 8;
constexpr UINT32 kH264MainProfile = 77;
constexpr UINT32 kNominalRangeFull = 1;

constexpr UINT32 kAacSamplesPerSecond = 44100;
constexpr UINT32 kAacChannels = 2;
constexpr UINT32 kAacBitsPerSample = 16;
// Bytes, not bits: 24000 × 8 = 192000 bits per second. The system's AAC encoder accepts only a few
// fixed rates, so an arbitrary value here can make it refuse the type.
constexpr UINT32 kAacBytesPerSecond = 24000;
constexpr UINT32 kAacProfileLevel = 0x29;

// Reads `key` from `from` and writes it unchanged into `to`.
HRESULT CopyItem(IMFAttributes* from, IMFAttributes* to, REFGUID key) {
    PROPVARIANT value;
    PropVariantInit(&value);
    HRESULT hr = from->GetItem(key, &value);
    if (SUCCEEDED(hr))
        hr = to->SetItem(key, value);
    // GetItem may allocate memory for the copy it hands out, so the value is cleared on both
    // paths. After a failed read it is still the empty value from PropVariantInit, and clearing it
    // does nothing.
    PropVariantClear(&value);
    return hr;
}

// Sends one unsigned integer setting to the encoder. A VT_UI4 variant owns no memory, so it needs
// no VariantClear.
HRESULT SetCodecValue(ICodecAPI* codec, const GUID& key, ULONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI4;
    v.ulVal = value;
    return codec->SetValue(&key, &v);
}

} // namespace

// The finished type is where the stream functions below take the frame size, rate and interlace
// mode from. All three must be set here, because CopyItem fails on a key that is absent.
HRESULT CreateRecordSourceType(Recording::FrameSize size, UINT32 rateNumerator, UINT32 rateDenominator,
                               IMFMediaType** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComPointer<IMFMediaType> type;
    HRESULT hr = MFCreateMediaType(type.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr))
        hr = type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    // Width and height are packed into a single 64-bit attribute, so CopyItem later moves both
    // under one key. The two numbers of the frame rate travel the same way.
    if (SUCCEEDED(hr))
        hr = MFSetAttributeSize(type, MF_MT_FRAME_SIZE, size.width, size.height);
    if (SUCCEEDED(hr))
        hr = MFSetAttributeRatio(type, MF_MT_FRAME_RATE, rateNumerator, rateDenominator);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
    if (SUCCEEDED(hr))
        hr = CopyToOut(out, type);
    return hr;
}

// Builds the encoded type from scratch and hands it to the writer only when complete.
// `*streamIndex` is to be used only after success, since AddStream is the last step and the one
// that fills it.
HRESULT ConfigureVideoOutputType(const VideoStreamDescriptor& descriptor, IMFMediaType* source, IMFSinkWriter* writer,
                                 DWORD* streamIndex, bool windows8OrLater) {
    if (!source || !writer || !streamIndex)
        return E_POINTER;
    ComPointer<IMFMediaType> type;
    HRESULT hr = MFCreateMediaType(type.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr))
        hr = type->SetGUID(MF_MT_SUBTYPE, descriptor.subtype);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_AVG_BITRATE, descriptor.averageBitRate);
    // Taken from `source` rather than from a parameter: when RecreateSinkWriter changes the size
    // stored there, the encoded type and the input type both follow and cannot disagree.
    if (SUCCEEDED(hr))
        hr = CopyItem(source, type, MF_MT_FRAME_SIZE);
    if (SUCCEEDED(hr))
        hr = CopyItem(source, type, MF_MT_FRAME_RATE);
    if (SUCCEEDED(hr))
        hr = CopyItem(source, type, MF_MT_INTERLACE_MODE);
    // The profile is an H.264 setting, so the caller must pair a true flag with an H.264 subtype.
    // Encoded frames may depend on one another, hence FALSE for independent samples here and TRUE
    // on the RGB32 input.
    if (windows8OrLater) {
        if (SUCCEEDED(hr))
            hr = type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, FALSE);
        if (SUCCEEDED(hr))
            hr = type->SetUINT32(MF_MT_MPEG2_PROFILE, kH264MainProfile);
        if (SUCCEEDED(hr))
            hr = type->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
        if (SUCCEEDED(hr))
            hr = type->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, kNominalRangeFull);
    }
    // These settings are on the type before AddStream, so they are already there when the writer
    // sets up its encoder. ConfigureVideoEncoder later sends the rate control and quality again
    // through ICodecAPI.
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(kCodecRateControlMode, kRateControlQualityBased);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(kCodecQuality, kQuality);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(kCodecBPictureCount, 0);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(kCodecLowLatency, 0xFFFFFFFFu);
    if (SUCCEEDED(hr))
        hr = writer->AddStream(type, streamIndex);
    return hr;
}

// The encoded stream comes first because SetInputMediaType needs its index; that call also checks
// the pointers used below. A stream cannot be taken out of a sink writer again, so after a failure
// past AddStream a retry needs a new writer, which is what RecreateSinkWriter makes.
HRESULT ConfigureVideoInputType(const VideoStreamDescriptor& descriptor, IMFMediaType* source, IMFSinkWriter* writer,
                                DWORD* streamIndex, bool windows8OrLater) {
    HRESULT hr = ConfigureVideoOutputType(descriptor, source, writer, streamIndex, windows8OrLater);
    if (SUCCEEDED(hr))
        hr = MFTRegisterLocalByCLSID(CLSID_CColorConvertDMO, MFT_CATEGORY_VIDEO_PROCESSOR, L"", MFT_ENUM_FLAG_SYNCMFT,
                                     0, nullptr, 0, nullptr);
    ComPointer<IMFMediaType> type;
    if (SUCCEEDED(hr))
        hr = MFCreateMediaType(type.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr))
        hr = type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    if (SUCCEEDED(hr))
        hr = CopyItem(source, type, MF_MT_FRAME_SIZE);
    if (SUCCEEDED(hr))
        hr = CopyItem(source, type, MF_MT_FRAME_RATE);
    if (SUCCEEDED(hr))
        hr = CopyItem(source, type, MF_MT_INTERLACE_MODE);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    if (SUCCEEDED(hr))
        hr = type->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
    // Here the writer has to find a path from RGB32 to the encoded type, so a size the encoder
    // dislikes can be refused at this call even though AddStream accepted it.
    if (SUCCEEDED(hr))
        hr = writer->SetInputMediaType(*streamIndex, type, nullptr);
    return hr;
}

// Makes up to two attempts: with the attributes, then with none. Clearing `*writer` first lets go
// of the caller's reference to an earlier writer before the path is opened again.
HRESULT CreateRecordSinkWriter(RecorderPlatform::SinkWriterFactory factory, const std::wstring& path,
                               UINT32 attributeRoom, ComPointer<IMFSinkWriter>* writer) {
    if (!factory || !writer)
        return E_POINTER;
    *writer = nullptr;
    ComPointer<IMFAttributes> attributes;
    // The attributes are only a wish: if the store cannot be made, the pointer stays null and the
    // first attempt simply runs without them.
    if (SUCCEEDED(MFCreateAttributes(attributes.ReleaseAndGetAddressOf(), attributeRoom))) {
        attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, TRUE);
        attributes->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, FALSE);
    }
    HRESULT hr = factory(path.c_str(), nullptr, attributes, writer->ReleaseAndGetAddressOf());
    if (FAILED(hr) || !*writer) {
        hr = factory(path.c_str(), nullptr, nullptr, writer->ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
            WriteLog("Fail to create HW encode writer.");
    }
    // Success without a writer becomes an error, so a caller that checks only the result may use
    // `*writer`.
    if (SUCCEEDED(hr) && !*writer)
        hr = E_UNEXPECTED;
    WriteLog("MFCreateSinkWriterFromURL hr = 0x%x", static_cast<unsigned>(hr));
    return hr;
}

// Walks down the sizes until one is accepted. By the rules of StepDownOutputSize, a refused
// 640x360 leads to 320x180, 160x90 and 80x45; the next width, 40, is under 64 and ends the search
// with the last refusal. A width of exactly 64 is still tried. When the sizes run out, `*writer`
// holds the last refused writer, if one was tried, so only the result tells whether it can be
// used.
HRESULT RecreateSinkWriter(RecorderPlatform::SinkWriterFactory factory, ComPointer<IMFSinkWriter>* writer,
                           const VideoStreamDescriptor& descriptor, IMFMediaType* source, const std::wstring& path,
                           DWORD* streamIndex, Recording::FrameSize* size, bool windows8OrLater) {
    if (!writer || !source || !size)
        return E_POINTER;
    // Returned as it stands when even the first smaller size is out of range: a width of 100
    // halves to 50, and the old writer is then left in place.
    HRESULT hr = MF_E_INVALIDMEDIATYPE; // what the encoder answered to the size before
    for (;;) {
        const Recording::FrameSize next = Recording::StepDownOutputSize(*size);
        if (next.width < Recording::kSmallestStepDownWidth || next.height == 0)
            return hr;
        // The refused writer never began writing: it is let go, not finalised (a writer refuses
        // Finalize before BeginWriting), and the next one takes the same path.
        *writer = nullptr;
        // `*size` is changed only after this succeeds, so if no writer can be made it still names
        // the size refused before, and `*writer` is null.
        hr = CreateRecordSinkWriter(factory, path, 100, writer);
        if (FAILED(hr))
            return hr;
        *size = next;
        // The source type is changed in place, because both stream types copy their frame size
        // from it.
        hr = MFSetAttributeSize(source, MF_MT_FRAME_SIZE, size->width, size->height);
        if (SUCCEEDED(hr))
            hr = ConfigureVideoInputType(descriptor, source, *writer, streamIndex, windows8OrLater);
        LOG_AT_HERE("Recording size %ux%u hr = 0x%x", size->width, size->height, static_cast<unsigned>(hr));
        if (SUCCEEDED(hr))
            return hr;
    }
}

// The reader's current type is adjusted and then serves as the input type, while the encoded type
// is built separately. The reader therefore needs an audio stream with a current type before this
// is called.
HRESULT AddAudioStream(IMFSinkWriter* writer, IMFSourceReader* reader, bool windows8OrLater, DWORD* streamIndex,
                       IMFMediaType** inputType) {
    if (!writer || !reader || !streamIndex)
        return E_POINTER;
    ComPointer<IMFMediaType> readerType;
    HRESULT hr = reader->GetCurrentMediaType(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM),
                                             readerType.ReleaseAndGetAddressOf());
    WriteLog("m_pAudioReader->GetCurrentMediaType hr = 0x%x", static_cast<unsigned>(hr));
    if (SUCCEEDED(hr) && !readerType)
        hr = E_UNEXPECTED;
    if (windows8OrLater) {
        if (SUCCEEDED(hr))
            hr = readerType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        // The samples are float as a shared-mode microphone delivers them; a PCM microphone's
        // stay PCM, which the writer converts just as well: calling them float would make the
        // writer refuse the type, or read the samples wrongly.
        GUID subtype = GUID_NULL;
        // A type whose subtype cannot be read is labelled float as well. Only the label changes;
        // sample rate, channels and sample size stay the reader's.
        if (SUCCEEDED(hr) && (FAILED(readerType->GetGUID(MF_MT_SUBTYPE, &subtype)) || subtype != MFAudioFormat_PCM))
            hr = readerType->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_Float);
        ComPointer<IMFMediaType> outputType;
        if (SUCCEEDED(hr))
            hr = MFCreateMediaType(outputType.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
            hr = outputType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        if (SUCCEEDED(hr))
            hr = outputType->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC);
        if (SUCCEEDED(hr))
            hr = outputType->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, kAacBitsPerSample);
        if (SUCCEEDED(hr))
            hr = outputType->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, kAacSamplesPerSecond);
        if (SUCCEEDED(hr))
            hr = outputType->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, kAacChannels);
        if (SUCCEEDED(hr))
            hr = outputType->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, kAacBytesPerSecond);
        if (SUCCEEDED(hr))
            hr = outputType->SetUINT32(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, kAacProfileLevel);
        if (SUCCEEDED(hr))
            hr = writer->AddStream(outputType, streamIndex);
    } else if (SUCCEEDED(hr)) {
        // Before Windows 8 the file keeps the microphone's own format.
        hr = writer->AddStream(readerType, streamIndex);
    }
    WriteLog("m_pWriter->AddStream hr = 0x%x", static_cast<unsigned>(hr));
    if (SUCCEEDED(hr)) {
        // Before Windows 8 the same type stands on both sides of the stream, so there is nothing
        // to encode.
        hr = writer->SetInputMediaType(*streamIndex, readerType, nullptr);
        WriteLog("m_pWriter->SetInputMediaType hr = 0x%x", static_cast<unsigned>(hr));
    }
    // `*inputType` is written only when every step succeeded and is otherwise left untouched, so
    // the caller should set it to null beforehand.
    if (SUCCEEDED(hr) && inputType)
        hr = CopyToOut(inputType, readerType);
    return hr;
}

// Call this after the stream's input type is set, since the writer has no encoder to ask before
// then. If the encoder offers no ICodecAPI, the function returns quietly and the recording keeps
// the settings carried by the encoded type.
void ConfigureVideoEncoder(IMFSinkWriter* writer, DWORD videoStreamIndex) {
    if (!writer)
        return;
    ComPointer<ICodecAPI> codec;
    if (FAILED(writer->GetServiceForStream(videoStreamIndex, GUID_NULL, IID_ICodecAPI,
                                           reinterpret_cast<void**>(codec.ReleaseAndGetAddressOf()))) ||
        !codec)
        return;
    // The encoder's answers are not needed: what it refuses it does its own way.
    VARIANT gopOpen;
    VariantInit(&gopOpen);
    codec->GetValue(&kCodecGopOpen, &gopOpen);
    VariantClear(&gopOpen);
    // The group size is sent only here; the encoded type does not carry it.
    SetCodecValue(codec, kCodecGopSize, kGopSize);
    SetCodecValue(codec, kCodecRateControlMode, kRateControlQualityBased);
    SetCodecValue(codec, kCodecQuality, kQuality);
}

// Activates the first encoder before the loop releases the activation objects. With none found, or
// when the enumeration fails, `*out` is not written, so the caller must check the result first.
HRESULT LogHardwareEncoders(const GUID& subtype, IMFTransform** out) {
    const MFT_REGISTER_TYPE_INFO outputType = {MFMediaType_Video, subtype};
    IMFActivate** encoders = nullptr;
    UINT32 count = 0;
    HRESULT hr = MFTEnumEx(MFT_CATEGORY_VIDEO_ENCODER, MFT_ENUM_FLAG_HARDWARE, nullptr, &outputType, &encoders, &count);
    // MFTEnumEx succeeds with a count of zero when nothing matches; this turns that into an error
    // and also keeps `encoders[0]` from being read.
    if (SUCCEEDED(hr) && count == 0)
        hr = MF_E_TOPO_CODEC_NOT_FOUND;
    else if (SUCCEEDED(hr) && out)
        hr = encoders[0]->ActivateObject(IID_IMFTransform, reinterpret_cast<void**>(out));
    for (UINT32 i = 0; encoders && i < count; ++i) {
        // Zeroed so that an encoder with no name, or one too long for the buffer, is logged with
        // an empty name.
        wchar_t name[256] = {};
        encoders[i]->GetString(MFT_FRIENDLY_NAME_Attribute, name, 256, nullptr);
        std::string ansi;
        WStringToAnsi(name, &ansi);
        WriteLog("<%s:%d>******HW Encoder %d:%s", LOG_HERE, static_cast<int>(i), ansi.c_str());
        encoders[i]->Release();
    }
    // The caller owns both the array and each reference in it: the loop releases the references,
    // and this frees the array, which may be null.
    CoTaskMemFree(encoders);
    return hr;
}
