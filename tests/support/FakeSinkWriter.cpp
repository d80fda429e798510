/*
 * Acts as a sink writer that checks its caller instead of encoding. The factory's Create hands out
 * writers and keeps a reference to each, so a test can set faults or a hold beforehand and read
 * the records afterwards. The caller adds streams, sets their input types, begins writing, writes
 * samples and finalizes; each step asks the factory for a planned fault and applies the writer's
 * own rules. Accepted samples go into memory and then to the writer's file. Each writer guards its
 * state with its own lock and takes the factory's lock inside it, so the factory must not call
 * back into a writer's locking methods while holding its own.
 */
#include "tests/support/FakeSinkWriter.h"

#include <mferror.h>

#include <algorithm>
#include <cstring>

namespace TestSupport {

namespace {

// Copies the attributes into a new type, so a later change by the caller does not reach the
// record. A null type or a failed creation gives a null pointer.
ComPointer<IMFMediaType> CopyType(IMFMediaType* type) {
    ComPointer<IMFMediaType> copy;
    if (type && SUCCEEDED(MFCreateMediaType(copy.ReleaseAndGetAddressOf())))
        type->CopyAllItems(copy);
    return copy;
}

// The encoder's settings interface of a fake writer's stream: every call goes to the writer's
// record.
class FakeCodecApi : public ICodecAPI {
public:
    explicit FakeCodecApi(FakeSinkWriter* writer) : m_writer(writer) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ICodecAPI) {
            *out = static_cast<ICodecAPI*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_refs); }
    ULONG STDMETHODCALLTYPE Release() override {
        // Keep the result of the decrement in a local: once it is done another thread may drop the
        // last reference, so m_refs must not be read again.
        const ULONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return refs;
    }
    HRESULT STDMETHODCALLTYPE IsSupported(const GUID*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsModifiable(const GUID*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetParameterRange(const GUID*, VARIANT*, VARIANT*, VARIANT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetParameterValues(const GUID*, VARIANT**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultValue(const GUID*, VARIANT*) override { return E_NOTIMPL; }
    // Answers VT_BOOL false for every key, and records the read even when the caller passes no
    // place for the value.
    HRESULT STDMETHODCALLTYPE GetValue(const GUID* key, VARIANT* value) override {
        m_writer->RecordCodecCall(false, *key, 0);
        if (value) {
            value->vt = VT_BOOL;
            value->boolVal = VARIANT_FALSE;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(const GUID* key, VARIANT* value) override {
        // Only a VT_UI4 value is recorded as itself; a null or differently typed one is recorded
        // as 0xDEADBEEF. The null test comes first in the condition, so a null value is not
        // dereferenced.
        m_writer->RecordCodecCall(true, *key, value && value->vt == VT_UI4 ? value->ulVal : 0xDEADBEEF);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterForEvent(const GUID*, LONG_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterForEvent(const GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllDefaults() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetValueWithNotify(const GUID*, VARIANT*, GUID**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllDefaultsWithNotify(GUID**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAllSettings(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllSettings(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllSettingsWithNotify(IStream*, GUID**, ULONG*) override { return E_NOTIMPL; }

private:
    // Private, so that outside code cannot delete the object or put it on the stack: it goes away
    // through Release alone.
    virtual ~FakeCodecApi() = default;
    // Starts at 1: the code that creates the object owns this first reference and must adopt it
    // without another AddRef.
    LONG m_refs = 1;
    // A counted reference, so the writer stays alive to take records for as long as somebody holds
    // its codec interface.
    ComPointer<FakeSinkWriter> m_writer;
};

// An attribute that cannot be read counts as 0. The checks below rely on this to refuse types with
// missing fields: absent bits per sample, for example, read as 0 and match no accepted size.
UINT32 Uint32Of(IMFMediaType* type, const GUID& key) {
    UINT32 value = 0;
    type->GetUINT32(key, &value);
    return value;
}

GUID GuidOf(IMFMediaType* type, const GUID& key) {
    GUID value = GUID_NULL;
    type->GetGUID(key, &value);
    return value;
}

bool IsUncompressedVideo(const GUID& subtype) {
    return subtype == MFVideoFormat_RGB32 || subtype == MFVideoFormat_ARGB32 || subtype == MFVideoFormat_RGB24 ||
           subtype == MFVideoFormat_NV12 || subtype == MFVideoFormat_YUY2 || subtype == MFVideoFormat_I420 ||
           subtype == MFVideoFormat_IYUV;
}

bool IsUncompressedAudio(const GUID& subtype) {
    return subtype == MFAudioFormat_PCM || subtype == MFAudioFormat_Float;
}

// Why an uncompressed audio type is not one, or empty when it is.
std::string CheckUncompressedAudio(IMFMediaType* type) {
    const GUID subtype = GuidOf(type, MF_MT_SUBTYPE);
    const UINT32 bits = Uint32Of(type, MF_MT_AUDIO_BITS_PER_SAMPLE);
    const UINT32 channels = Uint32Of(type, MF_MT_AUDIO_NUM_CHANNELS);
    const UINT32 rate = Uint32Of(type, MF_MT_AUDIO_SAMPLES_PER_SECOND);
    if (!IsUncompressedAudio(subtype))
        return "not PCM or float sound";
    // Float is held to 32 bits, while PCM may have any of the four sizes; a 16-bit float type is
    // refused here.
    if (subtype == MFAudioFormat_Float ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return "bits per sample " + std::to_string(bits) + " for its subtype";
    if (channels == 0 || channels > 8 || rate < 8000 || rate > 192000)
        return "channels or rate out of range";
    // Bytes of one sample across all channels: 2 channels of 16 bits give 2 * 16 / 8 = 4, and at
    // 48000 Hz the byte rate must then be 4 * 48000 = 192000. The range checks above keep these
    // products well inside 32 bits.
    const UINT32 block = channels * bits / 8;
    UINT32 value = 0;
    // Block alignment and byte rate are compared only when present: a type that leaves them out
    // passes, one that states a wrong number does not.
    if (SUCCEEDED(type->GetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, &value)) && value != block)
        return "block alignment " + std::to_string(value) + ", not " + std::to_string(block);
    if (SUCCEEDED(type->GetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, &value)) && value != block * rate)
        return "bytes per second " + std::to_string(value) + ", not " + std::to_string(block * rate);
    return std::string();
}

// Why the system's AAC encoder would refuse this encoded type, or empty.
std::string CheckAacOutput(IMFMediaType* output) {
    const UINT32 rate = Uint32Of(output, MF_MT_AUDIO_SAMPLES_PER_SECOND);
    const UINT32 channels = Uint32Of(output, MF_MT_AUDIO_NUM_CHANNELS);
    const UINT32 bytes = Uint32Of(output, MF_MT_AUDIO_AVG_BYTES_PER_SECOND);
    // Six channels are judged by their share per channel, one or two by the whole rate. So 96000
    // bytes per second passes with 6 channels (96000 / 6 = 16000) but is refused with 2.
    const UINT32 perChannelSet = channels == 6 ? bytes / 6 : bytes;
    if (Uint32Of(output, MF_MT_AUDIO_BITS_PER_SAMPLE) != 16)
        return "AAC needs 16 bits per sample";
    if (rate != 44100 && rate != 48000)
        return "AAC rate " + std::to_string(rate);
    if (channels != 1 && channels != 2 && channels != 6)
        return "AAC channels " + std::to_string(channels);
    if (perChannelSet != 12000 && perChannelSet != 16000 && perChannelSet != 20000 && perChannelSet != 24000)
        return "AAC bytes per second " + std::to_string(bytes);
    return std::string();
}

// Why the writer could not take `input` into a stream encoded as `output`, or empty.
std::string CheckInput(IMFMediaType* output, IMFMediaType* input) {
    // The tests run in a fixed order and the first that fails gives the text, so a refusal names
    // one reason even when several apply.
    const GUID major = GuidOf(output, MF_MT_MAJOR_TYPE);
    const GUID outSubtype = GuidOf(output, MF_MT_SUBTYPE);
    const GUID inSubtype = GuidOf(input, MF_MT_SUBTYPE);
    if (GuidOf(input, MF_MT_MAJOR_TYPE) != major)
        return "major type differs from the stream's";
    if (major == MFMediaType_Video) {
        if (!IsUncompressedVideo(inSubtype))
            return "video input is not uncompressed";
        // An uncompressed stream gets no colour conversion: NV12 into RGB32 is refused. For an
        // encoded stream any subtype from the uncompressed list will do.
        if (IsUncompressedVideo(outSubtype) && inSubtype != outSubtype)
            return "video input differs from the uncompressed stream";
        UINT32 inWidth = 0, inHeight = 0, outWidth = 0, outHeight = 0;
        MFGetAttributeSize(input, MF_MT_FRAME_SIZE, &inWidth, &inHeight);
        MFGetAttributeSize(output, MF_MT_FRAME_SIZE, &outWidth, &outHeight);
        // A missing frame size stays 0x0 and is refused too, even when both types lack it. There
        // is no scaling, so 1280x720 into 1920x1080 fails.
        if (inWidth == 0 || inHeight == 0 || inWidth != outWidth || inHeight != outHeight)
            return "frame size " + std::to_string(inWidth) + "x" + std::to_string(inHeight) + " into " +
                   std::to_string(outWidth) + "x" + std::to_string(outHeight);
        return std::string();
    }
    if (major != MFMediaType_Audio)
        return "neither video nor sound";
    // The input must be consistent in itself before the stream's type is looked at, so a wrong
    // block alignment is reported whatever the sound is encoded to.
    const std::string input_ = CheckUncompressedAudio(input);
    if (!input_.empty())
        return input_;
    if (outSubtype == MFAudioFormat_AAC)
        return CheckAacOutput(output);
    if (IsUncompressedAudio(outSubtype)) {
        // Without an encoder there is no resampling or mixing, so rate, channels and bits must
        // match exactly, and after them the subtype: 32-bit PCM does not go into a 32-bit float
        // stream.
        const GUID keys[] = {MF_MT_AUDIO_SAMPLES_PER_SECOND, MF_MT_AUDIO_NUM_CHANNELS, MF_MT_AUDIO_BITS_PER_SAMPLE};
        for (const GUID& key : keys) {
            if (Uint32Of(input, key) != Uint32Of(output, key))
                return "sound input differs from the uncompressed stream";
        }
        if (inSubtype != outSubtype)
            return "sound input differs from the uncompressed stream";
        return std::string();
    }
    return "no encoder for the stream's sound";
}

// The least bytes one sample of this input type holds: a frame, or one audio block.
DWORD SmallestSample(IMFMediaType* input) {
    if (GuidOf(input, MF_MT_MAJOR_TYPE) == MFMediaType_Video) {
        UINT32 width = 0, height = 0;
        MFGetAttributeSize(input, MF_MT_FRAME_SIZE, &width, &height);
        const GUID subtype = GuidOf(input, MF_MT_SUBTYPE);
        // A floor, not the exact frame size: the 32-bit formats count 4 bytes per pixel, the
        // others 1. A 640x480 RGB32 frame needs 1228800 bytes, while an NV12 one passes from
        // 307200 on.
        const DWORD bytesPerPixel = subtype == MFVideoFormat_RGB32 || subtype == MFVideoFormat_ARGB32 ? 4 : 1;
        return width * height * bytesPerPixel;
    }
    // Comes out as 0 when the input type has no block alignment, which the check accepts;
    // WriteSample tests for 0 before it divides by this.
    return Uint32Of(input, MF_MT_AUDIO_BLOCK_ALIGNMENT);
}

} // namespace

// Each byte is XORed in before the multiplication, which wraps at 64 bits by design. The order of
// bytes matters, and an empty range returns the starting value. Tests can compare a sample's
// content by this hash without keeping all its bytes.
uint64_t HashBytes(const BYTE* data, size_t length) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// ---- FakeSinkWriter ----

FakeSinkWriter::FakeSinkWriter(const std::wstring& path) : m_path(path) {
    // The file is made at once, as the system's writer does, and held open only while written.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed creation is not reported: the writer still works and keeps its records in memory,
    // but AppendToFile opens only an existing file. When the path does exist, CREATE_ALWAYS has
    // emptied it by now.
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

FakeSinkWriter::~FakeSinkWriter() = default;

HRESULT FakeSinkWriter::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMFSinkWriter) {
        *out = static_cast<IMFSinkWriter*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeSinkWriter::AddRef() {
    return InterlockedIncrement(&m_refs);
}

ULONG FakeSinkWriter::Release() {
    const ULONG refs = InterlockedDecrement(&m_refs);
    if (refs == 0)
        delete this;
    return refs;
}

void FakeSinkWriter::Call(const std::string& text) {
    m_calls.push_back(text);
}

// Keeps the reason and passes `hr` through, so a rule can record and return in one statement.
// Planned faults are returned directly instead, which keeps them out of the refusals.
HRESULT FakeSinkWriter::Refuse(const std::string& call, HRESULT hr, const std::string& why) {
    m_refusals.push_back({call, hr, why});
    return hr;
}

// False for an index out of range as well, so callers that must tell a bad index from a sound
// stream check the range themselves.
bool FakeSinkWriter::IsVideo(DWORD index) {
    GUID major = GUID_NULL;
    return index < m_outputTypes.size() && SUCCEEDED(m_outputTypes[index]->GetGUID(MF_MT_MAJOR_TYPE, &major)) &&
           major == MFMediaType_Video;
}

HRESULT FakeSinkWriter::AddStream(IMFMediaType* type, DWORD* index) {
    if (!type || !index)
        return E_POINTER;
    FakeSinkWriterFactory& factory = FakeSinkWriterFactory::Instance();
    GUID major = GUID_NULL;
    type->GetGUID(MF_MT_MAJOR_TYPE, &major);
    const bool video = major == MFMediaType_Video;
    CritSecGuard guard(m_lock);
    // Named after the index the stream would get. A call that fails adds nothing, so the next
    // attempt is recorded under the same number.
    const std::string call = "AddStream " + std::to_string(m_outputTypes.size());
    Call(call);
    if (m_began)
        return Refuse(call, MF_E_INVALIDREQUEST, "writing began");
    HRESULT hr = factory.FaultOf(video ? SinkStep::AddVideoStream : SinkStep::AddAudioStream);
    if (FAILED(hr))
        return hr;
    // A limit of 0 means none. The limit itself is still taken: with 1920, a width of 1920 passes
    // and 1922 does not. This refusal was asked for by the test, so it is not recorded as a broken
    // rule.
    if (video && factory.RefusedAbove() != 0) {
        UINT32 width = 0, height = 0;
        MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
        if (width > factory.RefusedAbove())
            return MF_E_INVALIDMEDIATYPE;
    }
    *index = static_cast<DWORD>(m_outputTypes.size());
    // The three lists grow together, so one index is valid in all of them. The null input type
    // marks a stream that cannot take samples yet, and -1 lies before every time WriteSample
    // accepts, so a first sample at 0 passes.
    m_outputTypes.push_back(CopyType(type));
    m_inputTypes.push_back(nullptr);
    m_lastTimes.push_back(-1);
    return S_OK;
}

HRESULT FakeSinkWriter::SetInputMediaType(DWORD index, IMFMediaType* type, IMFAttributes*) {
    CritSecGuard guard(m_lock);
    const std::string call = "SetInputMediaType " + std::to_string(index);
    Call(call);
    if (!type)
        return E_POINTER;
    if (index >= m_outputTypes.size())
        return Refuse(call, MF_E_INVALIDSTREAMNUMBER, "no such stream");
    // A planned fault comes before the format rules, so the test gets its own error code even when
    // the type would be refused anyway.
    const HRESULT hr =
        FakeSinkWriterFactory::Instance().FaultOf(IsVideo(index) ? SinkStep::SetVideoInput : SinkStep::SetAudioInput);
    if (FAILED(hr))
        return hr;
    if (m_began)
        return Refuse(call, MF_E_INVALIDMEDIATYPE, "no format change while writing");
    const std::string why = CheckInput(m_outputTypes[index], type);
    if (!why.empty())
        return Refuse(call, MF_E_INVALIDMEDIATYPE, why);
    // Until writing begins a later call replaces the type. A refused call returns before this line
    // and leaves the earlier type in place.
    m_inputTypes[index] = CopyType(type);
    return S_OK;
}

HRESULT FakeSinkWriter::BeginWriting() {
    CritSecGuard guard(m_lock);
    Call("BeginWriting");
    // A planned fault leaves m_began unset, so samples are refused afterwards as not begun. A
    // missing input type is no obstacle here; it is found when a sample arrives for that stream.
    const HRESULT hr = FakeSinkWriterFactory::Instance().FaultOf(SinkStep::BeginWriting);
    if (FAILED(hr))
        return hr;
    if (m_outputTypes.empty())
        return Refuse("BeginWriting", MF_E_INVALIDREQUEST, "no stream");
    if (m_began)
        return Refuse("BeginWriting", MF_E_INVALIDREQUEST, "writing began already");
    m_began = true;
    return S_OK;
}

HRESULT FakeSinkWriter::WriteSample(DWORD index, IMFSample* sample) {
    if (!sample)
        return E_POINTER;
    // Must stay ahead of the lock: while this thread is held, the test can call Finalize on the
    // same writer from another one. The state is read only after the release, so such a sample is
    // then refused as finalized.
    FakeSinkWriterFactory::Instance().HoldIfAsked(index);
    Sample record = {index, 0, 0, 0, 0, GetCurrentThreadId()};
    // The result is kept and judged later, after the state checks and planned faults. A duration
    // that cannot be read is not refused.
    const HRESULT timed = sample->GetSampleTime(&record.time);
    sample->GetSampleDuration(&record.duration);
    std::vector<BYTE> bytes;
    ComPointer<IMFMediaBuffer> buffer;
    // Joins all buffers of the sample into one. If this or the lock fails, the length stays 0 and
    // the sample is refused below for its length.
    if (SUCCEEDED(sample->ConvertToContiguousBuffer(buffer.ReleaseAndGetAddressOf()))) {
        BYTE* data = nullptr;
        DWORD length = 0;
        if (SUCCEEDED(buffer->Lock(&data, nullptr, &length))) {
            record.length = length;
            record.hash = HashBytes(data, length);
            // The pointer is valid only until Unlock, so the bytes are copied for the file, which
            // is written much later.
            bytes.assign(data, data + length);
            buffer->Unlock();
        }
    }
    FakeSinkWriterFactory& factory = FakeSinkWriterFactory::Instance();
    {
        CritSecGuard guard(m_lock);
        const std::string call = "WriteSample " + std::to_string(index);
        if (!m_began || m_finalized)
            return Refuse(call, MF_E_INVALIDREQUEST, m_began ? "finalized" : "before BeginWriting");
        if (index >= m_inputTypes.size())
            return Refuse(call, MF_E_INVALIDSTREAMNUMBER, "no such stream");
        if (!m_inputTypes[index])
            return Refuse(call, MF_E_INVALIDREQUEST, "no input type");
        // Unlike in the other steps, the state rules come first here: a sample before BeginWriting
        // is a recorded refusal even when the test planned a fault for this step.
        const HRESULT hr = factory.FaultOf(IsVideo(index) ? SinkStep::WriteVideo : SinkStep::WriteAudio);
        if (FAILED(hr))
            return hr;
        if (FAILED(timed))
            return Refuse(call, MF_E_NO_SAMPLE_TIMESTAMP, "no time");
        if (record.time < 0)
            return Refuse(call, MF_E_INVALID_TIMESTAMP, "negative time " + std::to_string(record.time));
        // Equal times are allowed, only going back is not: after 333333 another 333333 passes and
        // 333332 is refused. Each stream has its own last time, so sound and video may interleave
        // freely.
        if (record.time < m_lastTimes[index])
            return Refuse(call, MF_E_INVALID_TIMESTAMP,
                          "time " + std::to_string(record.time) + " before " + std::to_string(m_lastTimes[index]));
        const DWORD smallest = SmallestSample(m_inputTypes[index]);
        // Video needs at least the smallest frame, sound a whole number of blocks: with a block of
        // 4 bytes, 4096 passes and 4098 is refused. An empty sample is refused for both.
        if (record.length == 0 || record.length < (IsVideo(index) ? smallest : 0) ||
            (!IsVideo(index) && smallest != 0 && record.length % smallest != 0))
            return Refuse(call, MF_E_BUFFERTOOSMALL, "length " + std::to_string(record.length));
        // Moved only by accepted samples, so a refused one does not change what the next is
        // compared with.
        m_lastTimes[index] = record.time;
        m_samples.push_back(record);
    }
    // Outside the lock, so file access does not hold up other calls. Samples written by several
    // threads at once may therefore stand in the file in another order than in m_samples.
    AppendToFile(record, bytes.data(), static_cast<DWORD>(bytes.size()));
    return S_OK;
}

void FakeSinkWriter::AppendToFile(const Sample& record, const BYTE* data, DWORD length) {
    // What the writer got: the sample's record, then its own bytes (as many as the test keeps).
    const DWORD kept = std::min(length, FakeSinkWriterFactory::Instance().BytesPerSample());
    // The fixed part takes 4 + 4 + 16 + 4 = 28 bytes. The fields are copied one by one because
    // Sample also holds a hash and a thread id, which do not go into the file.
    std::vector<BYTE> out(4 + sizeof(DWORD) + 2 * sizeof(LONGLONG) + sizeof(DWORD));
    BYTE* at = out.data();
    memcpy(at, "SMPL", 4);
    at += 4;
    memcpy(at, &record.stream, sizeof(DWORD));
    at += sizeof(DWORD);
    memcpy(at, &record.time, sizeof(LONGLONG));
    at += sizeof(LONGLONG);
    memcpy(at, &record.duration, sizeof(LONGLONG));
    at += sizeof(LONGLONG);
    // The full length, not the number of bytes kept: a sample of 10000 bytes with a limit of 4096
    // says 10000 and is followed by 4096 bytes. A reader must apply the same limit to find the
    // next record.
    memcpy(at, &record.length, sizeof(DWORD));
    out.insert(out.end(), data, data + kept);
    // FILE_APPEND_DATA without general write access puts the data at the end of the file.
    // OPEN_EXISTING means that a file deleted in the meantime is not made again; the sample then
    // remains in memory only.
    HANDLE file = CreateFileW(m_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    CloseHandle(file);
}

HRESULT FakeSinkWriter::SendStreamTick(DWORD, LONGLONG) {
    return S_OK;
}

HRESULT FakeSinkWriter::PlaceMarker(DWORD, void*) {
    return E_NOTIMPL;
}

HRESULT FakeSinkWriter::NotifyEndOfSegment(DWORD) {
    return S_OK;
}

HRESULT FakeSinkWriter::Flush(DWORD) {
    return S_OK;
}

HRESULT FakeSinkWriter::Finalize() {
    CritSecGuard guard(m_lock);
    Call("Finalize");
    // A planned fault returns before m_finalized is set, so the writer still counts as open and
    // goes on taking samples.
    const HRESULT hr = FakeSinkWriterFactory::Instance().FaultOf(SinkStep::Finalize);
    if (FAILED(hr))
        return hr;
    if (!m_began || m_finalized)
        return Refuse("Finalize", MF_E_INVALIDREQUEST, m_began ? "finalized already" : "before BeginWriting");
    m_finalized = true;
    return S_OK;
}

HRESULT FakeSinkWriter::GetServiceForStream(DWORD index, REFGUID, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    {
        CritSecGuard guard(m_lock);
        // IsVideo is also false for an unknown index, so this one test covers sound streams, bad
        // indexes and other interfaces. The service id plays no part.
        if (iid != IID_ICodecAPI || !IsVideo(index))
            return MF_E_UNSUPPORTED_SERVICE;
    }
    // The pointer adopts the reference from construction, and QueryInterface adds the caller's.
    // When the pointer goes out of scope the caller's is the only one left.
    ComPointer<ICodecAPI> codec;
    *codec.ReleaseAndGetAddressOf() = new FakeCodecApi(this);
    return codec->QueryInterface(iid, out);
}

HRESULT FakeSinkWriter::GetStatistics(DWORD, MF_SINK_WRITER_STATISTICS*) {
    return E_NOTIMPL;
}

// Takes the lock itself, as the codec object calls it from outside. Both lists are filled under
// one lock, so the n-th codec entry among the calls belongs to the n-th codec record.
void FakeSinkWriter::RecordCodecCall(bool set, const GUID& key, ULONG value) {
    CritSecGuard guard(m_lock);
    Call(set ? "Codec set" : "Codec get");
    m_codecCalls.push_back({set, key, value});
}

std::vector<std::string> FakeSinkWriter::Calls() {
    CritSecGuard guard(m_lock);
    return m_calls;
}

std::vector<ComPointer<IMFMediaType>> FakeSinkWriter::OutputTypes() {
    // The list is copied, but its pointers still lead to the writer's own type objects, so a test
    // should only read them.
    CritSecGuard guard(m_lock);
    return m_outputTypes;
}

ComPointer<IMFMediaType> FakeSinkWriter::InputType(DWORD stream) {
    CritSecGuard guard(m_lock);
    return stream < m_inputTypes.size() ? m_inputTypes[stream] : nullptr;
}

std::vector<FakeSinkWriter::Sample> FakeSinkWriter::Samples() {
    CritSecGuard guard(m_lock);
    return m_samples;
}

std::vector<FakeSinkWriter::Sample> FakeSinkWriter::SamplesOf(DWORD stream) {
    CritSecGuard guard(m_lock);
    std::vector<Sample> samples;
    std::copy_if(m_samples.begin(), m_samples.end(), std::back_inserter(samples),
                 [stream](const Sample& s) { return s.stream == stream; });
    return samples;
}

std::vector<FakeSinkWriter::CodecCall> FakeSinkWriter::CodecCalls() {
    CritSecGuard guard(m_lock);
    return m_codecCalls;
}

std::vector<FakeSinkWriter::Refusal> FakeSinkWriter::Refusals() {
    CritSecGuard guard(m_lock);
    return m_refusals;
}

bool FakeSinkWriter::Finalized() {
    CritSecGuard guard(m_lock);
    return m_finalized;
}

int FakeSinkWriter::StreamOf(const GUID& majorType) {
    CritSecGuard guard(m_lock);
    for (size_t i = 0; i < m_outputTypes.size(); ++i) {
        GUID major = GUID_NULL;
        if (SUCCEEDED(m_outputTypes[i]->GetGUID(MF_MT_MAJOR_TYPE, &major)) && major == majorType)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- FakeSinkWriterFactory ----

FakeSinkWriterFactory& FakeSinkWriterFactory::Instance() {
    static FakeSinkWriterFactory* factory = new FakeSinkWriterFactory(); // lives to process exit
    return *factory;
}

HRESULT STDAPICALLTYPE FakeSinkWriterFactory::Create(LPCWSTR url, IMFByteStream*, IMFAttributes* attributes,
                                                     IMFSinkWriter** writer) {
    if (!writer)
        return E_POINTER;
    *writer = nullptr;
    FakeSinkWriterFactory& factory = Instance();
    // Recorded before the fault is looked up, so attempts that fail are listed too. A null url
    // becomes an empty path.
    Creation creation = {url ? url : L"", attributes != nullptr, 0};
    if (attributes)
        attributes->GetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, &creation.hardwareTransforms);
    CritSecGuard guard(factory.m_lock);
    factory.m_creations.push_back(creation);
    // The two kinds of creation fail separately, so a test can make the attempt with attributes
    // fail and let one without them succeed.
    const HRESULT fault = attributes ? factory.m_failWithAttributes : factory.m_failWithout;
    if (FAILED(fault))
        return fault;
    FakeSinkWriter* made = new FakeSinkWriter(creation.path);
    factory.m_writers.push_back(made); // the list's reference
    *writer = made;                    // the caller's reference, from construction
    return S_OK;
}

FakeSinkWriterFactory::FakeSinkWriterFactory()
    : m_writeHeld(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_writeReleased(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void FakeSinkWriterFactory::Reset() {
    // Comes first, so that a write still held can go on. The events and the hold are dealt with
    // there, the rest below.
    ReleaseHeldWrite();
    CritSecGuard guard(m_lock);
    m_creations.clear();
    // Drops only the list's references: a writer that somebody else still holds lives on, and from
    // now on meets the factory's cleared settings.
    m_writers.clear();
    m_failWithAttributes = S_OK;
    m_failWithout = S_OK;
    m_faults.clear();
    m_refuseAbove = 0;
    m_bytesPerSample = 4096;
}

void FakeSinkWriterFactory::SetBytesPerSample(DWORD bytes) {
    CritSecGuard guard(m_lock);
    m_bytesPerSample = bytes;
}

void FakeSinkWriterFactory::FailCreate(bool withAttributes, HRESULT hr) {
    CritSecGuard guard(m_lock);
    (withAttributes ? m_failWithAttributes : m_failWithout) = hr;
}

void FakeSinkWriterFactory::FailStep(SinkStep step, HRESULT hr) {
    CritSecGuard guard(m_lock);
    // Writers look faults up at each step, so this also reaches writers made earlier. A fault is
    // not used up and stays until Reset; a second one for the same step has no effect, because the
    // lookup returns the first.
    m_faults.emplace_back(step, hr);
}

void FakeSinkWriterFactory::RefuseWidthsAbove(UINT32 width) {
    CritSecGuard guard(m_lock);
    m_refuseAbove = width;
}

void FakeSinkWriterFactory::HoldNextWrite(DWORD stream) {
    CritSecGuard guard(m_lock);
    // Both events stay set once signalled, so they are cleared before the hold is armed. Otherwise
    // a signal from an earlier hold would end the wait of the test or of the write at once.
    ResetEvent(m_writeHeld.Get());
    ResetEvent(m_writeReleased.Get());
    m_holdArmed = true;
    m_holdStream = stream;
}

bool FakeSinkWriterFactory::WaitForHeldWrite(DWORD timeoutMs) {
    // Waits without the lock, because the write needs it in HoldIfAsked before it can signal.
    // False means that no write arrived in time.
    return WaitForSingleObject(m_writeHeld.Get(), timeoutMs) == WAIT_OBJECT_0;
}

void FakeSinkWriterFactory::ReleaseHeldWrite() {
    CritSecGuard guard(m_lock);
    // Also cancels a hold that no write has reached yet. The event stays set, so a write that was
    // picked but has not started to wait passes through as well.
    m_holdArmed = false;
    SetEvent(m_writeReleased.Get());
}

void FakeSinkWriterFactory::HoldIfAsked(DWORD stream) {
    {
        CritSecGuard guard(m_lock);
        if (!m_holdArmed || stream != m_holdStream)
            return;
        // Disarmed under the same lock as the test above, so exactly one write is held even when
        // several threads arrive together. The wait itself is outside the lock, or
        // ReleaseHeldWrite could not get in to end it.
        m_holdArmed = false;
        SetEvent(m_writeHeld.Get());
    }
    // Bounded: a test that never lets go fails on its own, it does not hang the writer's thread.
    WaitForSingleObject(m_writeReleased.Get(), 30000);
}

std::vector<FakeSinkWriterFactory::Creation> FakeSinkWriterFactory::Creations() {
    CritSecGuard guard(m_lock);
    return m_creations;
}

std::vector<ComPointer<FakeSinkWriter>> FakeSinkWriterFactory::Writers() {
    CritSecGuard guard(m_lock);
    return m_writers;
}

ComPointer<FakeSinkWriter> FakeSinkWriterFactory::LastWriter() {
    CritSecGuard guard(m_lock);
    return m_writers.empty() ? nullptr : m_writers.back();
}

// Writers call this while holding their own lock, which fixes the lock order: writer first, then
// factory.
HRESULT FakeSinkWriterFactory::FaultOf(SinkStep step) {
    CritSecGuard guard(m_lock);
    for (const auto& fault : m_faults) {
        if (fault.first == step)
            return fault.second;
    }
    return S_OK;
}

UINT32 FakeSinkWriterFactory::RefusedAbove() {
    CritSecGuard guard(m_lock);
    return m_refuseAbove;
}

DWORD FakeSinkWriterFactory::BytesPerSample() {
    CritSecGuard guard(m_lock);
    return m_bytesPerSample;
}

} // namespace TestSupport
