/*
 * Plays a small settings record as if it were a recording, computing the frames and the sound.
 * Load checks and keeps the record, and from then on the filter shows its pins. Each connected pin
 * runs a thread that takes a buffer, fills it, stamps it and delivers it until the duration is
 * reached. The filter holds the position and segment start that both pins share, so a seek stops
 * both threads, moves the position and starts them again. The filter loaded last is published
 * under a separate lock, through which a test reads its counters.
 */
#include "tests/support/TestMediaSource.h"

#include <mmreg.h>

#include <cstring>
#include <new>
#include <string>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"
#include "media/Player.h"
#include "platform/BaseFilter.h"
#include "platform/BaseOutputPin.h"
#include "tests/support/HandOutFilter.h"
#include "tests/support/PinBuffers.h"
#include "tests/support/PinSeeking.h"
#include "tests/support/StreamingFilter.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/VideoTypes.h"

namespace TestSupport {

namespace {

constexpr char kMagic[4] = {'P', 'X', 'M', 'S'};
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;
// Sound comes in blocks of a tenth of a second, as a splitter hands out its audio packets.
constexpr REFERENCE_TIME kSoundBlock = kUnitsPerSecond / 10;
constexpr WORD kSoundChannels = 2;
constexpr WORD kSoundBytesPerSample = 2;

// The file: the magic, then the TestMediaFile record as it is in memory (the tests write and
// read it in one process).

bool ValidFile(const TestMediaFile& f) {
    // The limits keep later arithmetic in range: the largest frame, 4096 x 4096 x 4 = 67108864
    // bytes, fits a long, and a frame rate above zero makes the division in FrameDuration valid.
    // soundRate is unsigned, so only its upper end needs a test.
    const LONG rows = f.height < 0 ? -f.height : f.height;
    return f.width > 0 && f.width <= 4096 && rows > 0 && rows <= 4096 && f.framesPerSecond > 0 &&
           f.framesPerSecond <= 120 && f.frames > 0 && f.frames <= 100000 && f.soundRate <= 192000;
}

GUID FourccSubtype(DWORD fourcc) {
    // Subtypes built from a FOURCC differ only in Data1, so YUY2 serves as the template. The DWORD
    // 0x47504A4D (MJPG) gives {47504A4D-0000-0010-8000-00AA00389B71}.
    GUID subtype = MEDIASUBTYPE_YUY2; // {fourcc-0000-0010-8000-00AA00389B71}
    subtype.Data1 = fourcc;
    return subtype;
}

// The picture of frame `index` in RGB32 rows as a bottom-up (height > 0) or top-down frame.
void FillFrame(const TestMediaFile& f, int index, BYTE* out) {
    const LONG rows = f.height < 0 ? -f.height : f.height;
    for (LONG y = 0; y < rows; ++y) {
        // y counts from the top as seen. In a bottom-up frame of 240 rows, y = 0 is written to
        // memory row 239 and y = 239 to row 0. Pixels of 4 bytes keep each row DWORD-aligned, so
        // no padding enters the offset.
        const LONG memoryRow = f.height > 0 ? rows - 1 - y : y;
        DWORD* row = reinterpret_cast<DWORD*>(out + static_cast<size_t>(memoryRow) * f.width * 4);
        for (LONG x = 0; x < f.width; ++x) {
            DWORD colour = 0xFFFF00FF; // magenta
            if (index < f.magentaFrom) {
                // With an odd size the right and bottom parts get the extra line: a width of 5
                // puts columns 0 and 1 on the left and 2 to 4 on the right.
                const bool right = x >= f.width / 2, bottom = y >= rows / 2;
                colour = !bottom ? (right ? 0xFF00FF00 : 0xFFFF0000) : (right ? 0xFFFFFFFF : 0xFF0000FF);
            }
            row[x] = colour;
        }
    }
}

class TestMediaSourceFilter;
TestMediaSourceFilter* g_latest = nullptr; // guarded by LatestLock()

// A function-local static is built on first use, so the lock exists for whoever calls first,
// whatever the order of static initialization.
CCritSec& LatestLock() {
    static CCritSec lock;
    return lock;
}

// One class serves both pins: m_video selects the media type, the buffer size, the time unit and
// what goes into the buffers.
class StreamPin : public SeekingOutputPin {
public:
    StreamPin(TestMediaSourceFilter* source, CCritSec* lock, HRESULT* result, bool video);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    REFERENCE_TIME SeekingDuration() override;
    REFERENCE_TIME SeekingPosition() override;
    HRESULT SeekTo(REFERENCE_TIME position) override;

    // The streaming thread of this pin, from the filter's position on.
    void StartThread();
    void StopThread();
    // Stays true after the thread has run to the end of the stream, because only StopThread resets
    // the handle. A seek made after the end therefore still flushes and restarts the pins.
    bool Streaming() const { return m_thread.IsValid(); }

private:
    static DWORD WINAPI ThreadProc(void* self) {
        static_cast<StreamPin*>(self)->Stream();
        return 0;
    }
    void Stream();
    long SampleBytes() const;
    REFERENCE_TIME Unit() const;

    // Not counted: the pin is a member of this filter and cannot outlive it.
    TestMediaSourceFilter* const m_source;
    const bool m_video;
    UniqueKernelHandle m_thread;
    volatile LONG m_stop = 0;
};

// Lock rule: Seek holds m_interfaceLock while it waits for the streaming threads, so the calls
// those threads make back into this class must not take it. They use m_positionLock, interlocked
// counters, and the record, which no longer changes.
class TestMediaSourceFilter : public StreamingFilter, public IFileSourceFilter {
public:
    explicit TestMediaSourceFilter(HRESULT* result)
        : StreamingFilter(L"Test media source", CLSID_LavSplitterSource), m_video(this, &m_interfaceLock, result, true),
          m_sound(this, &m_interfaceLock, result, false) {}
    ~TestMediaSourceFilter() override {
        {
            CritSecGuard guard(LatestLock());
            // A filter loaded later may have taken the place already, so only this filter's own
            // entry is cleared. ReadTestMediaSourceState holds the same lock while it uses the
            // pointer, which keeps the members alive until it is done.
            if (g_latest == this)
                g_latest = nullptr;
        }
        // The threads use the pins and the record, so they must have ended before the members are
        // destroyed.
        StopStreaming();
    }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IFileSourceFilter))
            return GetInterface(static_cast<IFileSourceFilter*>(this), out);
        return CBaseFilter::NonDelegatingQueryInterface(iid, out);
    }

    // There are no pins before Load, so GetPin(0) returns null until then. A sound rate of 0 hides
    // the second pin.
    int GetPinCount() override { return !m_loaded ? 0 : m_file.soundRate ? 2 : 1; }
    CBasePin* GetPin(int index) override {
        if (index < 0 || index >= GetPinCount())
            return nullptr;
        return index == 0 ? &m_video : &m_sound;
    }

    // IFileSourceFilter.
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR path, const AM_MEDIA_TYPE*) override {
        if (!path)
            return E_POINTER;
        CritSecGuard guard(m_interfaceLock);
        // A filter loads once. The streaming threads read m_file without a lock, which holds only
        // while it cannot be replaced.
        if (m_loaded)
            return E_UNEXPECTED;
        const std::string data = ReadFileBytes(path);
        TestMediaFile file;
        // The size must match exactly before anything is copied, so an empty, shortened or longer
        // file is refused and memcpy stays inside the data.
        if (data.size() != sizeof(kMagic) + sizeof(file) ||
            data.compare(0, sizeof(kMagic), kMagic, sizeof(kMagic)) != 0)
            return VFW_E_INVALID_FILE_FORMAT;
        std::memcpy(&file, data.data() + sizeof(kMagic), sizeof(file));
        if (!ValidFile(file))
            return VFW_E_INVALID_FILE_FORMAT;
        m_file = file;
        m_path = path;
        m_loaded = true;
        CritSecGuard latest(LatestLock());
        g_latest = this;
        m_framesDelivered = m_soundDelivered = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* path, AM_MEDIA_TYPE* type) override {
        if (!path)
            return E_POINTER;
        CritSecGuard guard(m_interfaceLock);
        *path = nullptr;
        if (!m_loaded)
            return E_FAIL;
        // The size includes the terminating null: a path of 10 characters takes 22 bytes. The
        // caller frees the copy with CoTaskMemFree.
        const size_t bytes = (m_path.size() + 1) * sizeof(wchar_t);
        *path = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*path)
            return E_OUTOFMEMORY;
        std::memcpy(*path, m_path.c_str(), bytes);
        if (type) {
            std::memset(type, 0, sizeof(*type));
            type->majortype = MEDIATYPE_Stream;
        }
        return S_OK;
    }

    const TestMediaFile& File() const { return m_file; } // fixed once loaded
    // The division drops the remainder: 10 frames per second give 1000000 units, 30 give 333333.
    // Duration multiplies this rounded value, so it falls exactly on the end of the last frame.
    REFERENCE_TIME FrameDuration() const { return kUnitsPerSecond / m_file.framesPerSecond; }
    REFERENCE_TIME Duration() const { return FrameDuration() * m_file.frames; }
    REFERENCE_TIME Position() {
        CritSecGuard guard(m_positionLock);
        return m_position;
    }
    void Reached(REFERENCE_TIME position) {
        CritSecGuard guard(m_positionLock);
        // Playback moves the position forward only; Seek alone sets it back, after the threads
        // have stopped.
        if (position > m_position)
            m_position = position;
    }
    REFERENCE_TIME SegmentStart() {
        CritSecGuard guard(m_positionLock);
        return m_segmentStart;
    }

    // A seek through either pin moves both streams: each is flushed, restarts at `position`
    // with a new segment, and keeps streaming when the filter runs or is paused.
    HRESULT Seek(REFERENCE_TIME position) {
        CritSecGuard guard(m_interfaceLock);
        // Must be read before StopStreaming, which resets the handles it looks at.
        const bool streaming = m_video.Streaming() || m_sound.Streaming();
        StreamPin* pins[2] = {&m_video, GetPinCount() > 1 ? &m_sound : nullptr};
        // The order matters. Beginning the flush makes the filters downstream let go of samples
        // and return, so that the wait in StopStreaming can end. The flush ends only after both
        // threads are gone, so no sample from the old position can follow it.
        if (streaming) {
            for (StreamPin* pin : pins) {
                if (pin && pin->IsConnected())
                    pin->DeliverBeginFlush();
            }
            StopStreaming();
            for (StreamPin* pin : pins) {
                if (pin && pin->IsConnected())
                    pin->DeliverEndFlush();
            }
        }
        {
            CritSecGuard positionGuard(m_positionLock);
            // A position past the end becomes the duration. The video loop then has no frame left
            // to send, and its thread goes straight from the new segment to the end of the stream.
            m_segmentStart = m_position = position > Duration() ? Duration() : position;
        }
        if (streaming)
            StartStreaming();
        return S_OK;
    }

    void CountDelivery(bool video) { InterlockedIncrement(video ? &m_framesDelivered : &m_soundDelivered); }

    TestMediaSourceState State() {
        TestMediaSourceState state;
        state.loaded = m_loaded;
        // Comparing with 0 and exchanging 0 leaves the counter as it is; the call serves as an
        // atomic read.
        state.framesDelivered = InterlockedCompareExchange(&m_framesDelivered, 0, 0);
        state.soundDelivered = InterlockedCompareExchange(&m_soundDelivered, 0, 0);
        ComPointer<IPin> peer;
        if (GetPinCount() > 1 && SUCCEEDED(m_sound.ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer) {
            state.soundConnected = true;
            PIN_INFO info = {};
            // QueryPinInfo adds a reference to pFilter, hence the Release below. If the peer
            // offers no IBasicAudio, rendererVolume keeps its default of 1.
            if (SUCCEEDED(peer->QueryPinInfo(&info)) && info.pFilter) {
                ComPointer<IBasicAudio> audio;
                if (SUCCEEDED(info.pFilter->QueryInterface(IID_IBasicAudio,
                                                           reinterpret_cast<void**>(audio.ReleaseAndGetAddressOf()))))
                    audio->get_Volume(&state.rendererVolume);
                info.pFilter->Release();
            }
        }
        return state;
    }

private:
    // Both pins can be started and stopped without looking at their state: StartThread ignores an
    // unconnected pin and StopThread one without a thread.
    void StartStreaming() override {
        m_video.StartThread();
        if (GetPinCount() > 1)
            m_sound.StartThread();
    }
    void StopStreaming() override {
        m_video.StopThread();
        m_sound.StopThread();
    }

    StreamPin m_video;
    StreamPin m_sound;
    TestMediaFile m_file;  // written by Load, before any connection
    std::wstring m_path;   // likewise
    bool m_loaded = false; // likewise
    CCritSec m_positionLock;
    REFERENCE_TIME m_segmentStart = 0; // guarded by m_positionLock
    REFERENCE_TIME m_position = 0;     // guarded by m_positionLock: the end of the last frame delivered
    volatile LONG m_framesDelivered = 0;
    volatile LONG m_soundDelivered = 0;
};

StreamPin::StreamPin(TestMediaSourceFilter* source, CCritSec* lock, HRESULT* result, bool video)
    : SeekingOutputPin(video ? L"Test video output" : L"Test audio output", source, lock, result,
                       video ? L"Video" : L"Audio"),
      m_source(source), m_video(video) {}

HRESULT StreamPin::GetMediaType(int position, CMediaType* type) {
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    const TestMediaFile& f = m_source->File();
    if (m_video) {
        const GUID subtype = f.videoFourcc ? FourccSubtype(f.videoFourcc) : MEDIASUBTYPE_RGB32;
        *type = MakeVideoType(subtype, FORMAT_VideoInfo, f.width, f.height, f.videoFourcc ? 24 : 32,
                              m_source->FrameDuration());
        if (f.videoFourcc) {
            // Marks the samples as varying in size and not all being key frames, as a compressed
            // stream is described.
            type->SetVariableSize();
            type->SetTemporalCompression(TRUE);
        }
        return S_OK;
    }
    CMediaType sound(&MEDIATYPE_Audio);
    sound.SetSubtype(&MEDIASUBTYPE_PCM);
    sound.SetFormatType(&FORMAT_WaveFormatEx);
    auto* format = reinterpret_cast<WAVEFORMATEX*>(sound.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    if (!format)
        return E_OUTOFMEMORY;
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = kSoundChannels;
    format->nSamplesPerSec = f.soundRate;
    format->wBitsPerSample = kSoundBytesPerSample * 8;
    // For 44100 samples per second the block is 2 x 2 = 4 bytes and the average rate 176400 bytes
    // per second.
    format->nBlockAlign = kSoundChannels * kSoundBytesPerSample;
    format->nAvgBytesPerSec = f.soundRate * format->nBlockAlign;
    sound.SetSampleSize(format->nBlockAlign);
    *type = sound;
    return S_OK;
}

HRESULT StreamPin::CheckMediaType(const CMediaType* type) {
    CMediaType mine;
    if (GetMediaType(0, &mine) != S_OK)
        return S_FALSE;
    // Only the three GUIDs decide; the format block with its size and rate is not compared.
    return IsEqualGUID(type->majortype, mine.majortype) && IsEqualGUID(type->subtype, mine.subtype) &&
                   IsEqualGUID(type->formattype, mine.formattype)
               ? S_OK
               : S_FALSE;
}

long StreamPin::SampleBytes() const {
    const TestMediaFile& f = m_source->File();
    // A tenth of a second at 44100 is 4410 x 2 x 2 = 17640 bytes. An RGB32 frame of 320 x 240
    // takes 307200, and a compressed one is a fixed 1024 bytes, which Stream fills with zeros.
    if (!m_video)
        return static_cast<long>(f.soundRate / 10) * kSoundChannels * kSoundBytesPerSample;
    if (f.videoFourcc)
        return 1024;
    return f.width * (f.height < 0 ? -f.height : f.height) * 4;
}

REFERENCE_TIME StreamPin::Unit() const {
    return m_video ? m_source->FrameDuration() : kSoundBlock;
}

HRESULT StreamPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    return RequestBuffers(allocator, request, m_video ? 2 : 4, SampleBytes());
}

REFERENCE_TIME StreamPin::SeekingDuration() {
    return m_source->Duration();
}

REFERENCE_TIME StreamPin::SeekingPosition() {
    return m_source->Position();
}

HRESULT StreamPin::SeekTo(REFERENCE_TIME position) {
    return m_source->Seek(position);
}

void StreamPin::StartThread() {
    if (m_thread || !IsConnected())
        return;
    // The flag must be cleared before the thread exists, or the new thread could see the previous
    // stop and leave at once.
    InterlockedExchange(&m_stop, 0);
    m_thread.Reset(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
}

void StreamPin::StopThread() {
    if (!m_thread)
        return;
    // Stream looks at the flag only between samples, and the wait has no time limit. A thread held
    // in GetDeliveryBuffer or Deliver has to be released by other means, as Seek does by flushing
    // first.
    InterlockedExchange(&m_stop, 1);
    WaitForSingleObject(m_thread.Get(), INFINITE);
    m_thread.Reset();
}

void StreamPin::Stream() {
    const TestMediaFile& f = m_source->File();
    const REFERENCE_TIME segmentStart = m_source->SegmentStart();
    const REFERENCE_TIME duration = m_source->Duration();
    const REFERENCE_TIME unit = Unit();
    DeliverNewSegment(segmentStart, duration, 1.0);
    // Rounding down starts with the unit that contains the seek position. With units of 1000000, a
    // seek to 1550000 starts at index 1; its start of -550000 is raised to 0 below and its stop is
    // 450000.
    for (REFERENCE_TIME index = segmentStart / unit; index * unit < duration; ++index) {
        if (InterlockedCompareExchange(&m_stop, 0, 0))
            return;
        ComPointer<IMediaSample> sample;
        // Fails when the allocator is decommitted. The thread then ends without an end of stream,
        // since the stream was cut off.
        if (FAILED(GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0)))
            return;
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        const long bytes = SampleBytes() < sample->GetSize() ? SampleBytes() : sample->GetSize();
        // A picture is drawn only if the whole frame fits. A smaller buffer and compressed frames
        // both reach the memset below.
        if (m_video && !f.videoFourcc && bytes == SampleBytes()) {
            FillFrame(f, static_cast<int>(index), buffer);
        } else if (!m_video) {
            // A quiet 500 Hz square wave.
            auto* samples = reinterpret_cast<int16_t*>(buffer);
            const long count = bytes / kSoundBytesPerSample;
            // Counted in interleaved values, not in stereo pairs: 44100 / 500 = 88 pairs make a
            // period of 176 values, of which the first 88 are high and the rest low.
            const long period = static_cast<long>(f.soundRate / 500) * kSoundChannels;
            for (long i = 0; i < count; ++i)
                samples[i] = (i % period) < period / 2 ? 1000 : -1000;
        } else {
            std::memset(buffer, 0, static_cast<size_t>(bytes));
        }
        sample->SetActualDataLength(bytes);
        // The last sound block may reach past the video's end. With 20 frames at 30 per second the
        // duration is 6666660, so the block starting at 6000000 is stamped to end there and not at
        // 7000000.
        const REFERENCE_TIME end = (index + 1) * unit > duration ? duration : (index + 1) * unit;
        REFERENCE_TIME start = index * unit - segmentStart, stop = end - segmentStart;
        if (start < 0)
            start = 0;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(TRUE);
        // S_FALSE also ends the thread: it means that downstream takes no more samples, for
        // example during a flush.
        if (Deliver(sample) != S_OK)
            return;
        m_source->CountDelivery(m_video);
        // Only video moves the shared position, so the sound thread, which runs at its own pace,
        // cannot push it ahead.
        if (m_video)
            m_source->Reached(end);
    }
    DeliverEndOfStream();
}

class TestVideoDecoderFilter : public CBaseFilter {
public:
    TestVideoDecoderFilter() : CBaseFilter(L"Test video decoder", nullptr, &m_lock, CLSID_LavVideoDecoder) {}
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

private:
    CCritSec m_lock;
};

} // namespace

bool WriteTestMediaFile(const std::wstring& path, const TestMediaFile& file) {
    // The magic has no terminating null, so its length is given explicitly. Load expects exactly
    // these two parts with nothing after them.
    return WriteFileBytes(path, std::string(kMagic, sizeof(kMagic)) +
                                    std::string(reinterpret_cast<const char*>(&file), sizeof(file)));
}

TestMediaSourceState ReadTestMediaSourceState() {
    // The lock is held for the whole of State, so the filter's destructor waits until the reading
    // is done. With no filter loaded, the defaults are returned.
    CritSecGuard guard(LatestLock());
    return g_latest ? g_latest->State() : TestMediaSourceState();
}

HRESULT CreateTestMediaSource(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = S_OK;
    auto* filter = new (std::nothrow) TestMediaSourceFilter(&hr);
    return HandOutFilter(filter, hr, iid, out);
}

HRESULT CreateTestVideoDecoder(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return HandOutFilter(new (std::nothrow) TestVideoDecoderFilter(), S_OK, iid, out);
}

} // namespace TestSupport
