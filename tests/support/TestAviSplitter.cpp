/*
 * Reads a whole AVI file into memory and streams the frames of its first stream as Motion JPEG
 * samples. Connecting the input pin loads and parses the file; from then on the output pin can
 * offer a media type, a buffer size and a duration, all taken from the parsed content. Leaving the
 * stopped state starts a thread that delivers the frames in order, and stopping ends it. A seek
 * while streaming flushes, ends the thread, moves the position and starts a new thread there. The
 * position is shared between threads under the stream lock, while the content is read without it
 * and must not change during streaming.
 */
#include "tests/support/TestAviSplitter.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"
#include "platform/BaseFilter.h"
#include "platform/BaseOutputPin.h"
#include "tests/support/HandOutFilter.h"
#include "tests/support/PinBuffers.h"
#include "tests/support/PinSeeking.h"
#include "tests/support/StreamingFilter.h"
#include "tests/support/VideoTypes.h"

namespace TestSupport {

namespace {

uint32_t Read32(const std::string& data, size_t at) {
    // Little-endian: the bytes 10 27 00 00 give 10000. The casts to unsigned char keep bytes above
    // 0x7F from being sign-extended. The caller must make sure that four bytes are there.
    return static_cast<uint32_t>(static_cast<unsigned char>(data[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3])) << 24;
}

// What the splitter needs of a file: the video size, the frame duration and the frames.
struct AviContent {
    LONG width = 0;
    LONG height = 0;
    REFERENCE_TIME frameDuration = 0;
    std::vector<std::string> frames;
};

// Walks the chunks of [begin, end); lists are entered. Chunks past the end of a cut file stop it.
void Walk(const std::string& data, size_t begin, size_t end, AviContent* content, bool* inVideoStream) {
    size_t at = begin;
    // A chunk header takes eight bytes, a four-character code and a size; a shorter rest is
    // ignored.
    while (at + 8 <= end) {
        const std::string code = data.substr(at, 4);
        const size_t size = Read32(data, at + 4);
        const size_t body = at + 8;
        if (code == "LIST" || code == "RIFF") {
            // A list that claims more than there is gets clipped rather than refused, so the
            // complete frames of a cut file are still found.
            const size_t listEnd = body + size > end ? end : body + size;
            // The four bytes skipped are the list's own type. The flag is passed on by pointer, so
            // what a stream header sets holds for the chunks after it, in nested lists too.
            if (body + 4 <= listEnd)
                Walk(data, body + 4, listEnd, content, inVideoStream);
        } else if (body + size > end) {
            return;
        } else if (code == "strh" && size >= 32) {
            *inVideoStream = data.substr(body, 4) == "vids";
            // The duration is in units of 100 ns: a scale of 1 and a rate of 25 give 10000000 / 25
            // = 400000, which is 40 ms. A rate of zero is skipped to avoid dividing by it.
            const uint32_t scale = Read32(data, body + 20), rate = Read32(data, body + 24);
            if (*inVideoStream && rate)
                content->frameDuration = static_cast<REFERENCE_TIME>(10000000ULL * scale / rate);
        } else if (code == "strf" && *inVideoStream && size >= 12) {
            // A video stream's format is a BITMAPINFOHEADER, with the width at offset 4 and the
            // height at 8. The flag keeps an audio format from being read as one.
            content->width = static_cast<LONG>(Read32(data, body + 4));
            content->height = static_cast<LONG>(Read32(data, body + 8));
        } else if (code == "00dc" || code == "00db") {
            // The digits are the stream number, so frames of streams other than 0 are not
            // collected.
            content->frames.push_back(data.substr(body, size));
        }
        // Chunks are padded to an even length: one of 5 bytes advances by 8 + 5 + 1 = 14.
        at = body + size + (size & 1);
    }
}

class TestAviSplitterFilter;

// Takes the file from the source filter. The data is pulled in one go while connecting, so no
// samples arrive here and the flush calls have nothing to discard.
class SplitterInputPin : public CBasePin {
public:
    SplitterInputPin(CBaseFilter* filter, TestAviSplitterFilter* splitter, CCritSec* lock, HRESULT* result)
        : CBasePin(L"Test AVI input", filter, lock, result, L"input pin", PINDIR_INPUT), m_splitter(splitter) {}

    HRESULT CheckMediaType(const CMediaType* type) override {
        return IsEqualGUID(type->majortype, MEDIATYPE_Stream) ? S_OK : S_FALSE;
    }
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }

private:
    TestAviSplitterFilter* const m_splitter;
};

// Offers the video and passes seeks on. It keeps no stream state of its own but asks the splitter,
// so its answers change once the input has loaded a file.
class SplitterOutputPin : public SeekingOutputPin {
public:
    SplitterOutputPin(CBaseFilter* filter, TestAviSplitterFilter* splitter, CCritSec* lock, HRESULT* result);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    REFERENCE_TIME SeekingDuration() override;
    REFERENCE_TIME SeekingPosition() override;
    HRESULT SeekTo(REFERENCE_TIME position) override;

private:
    TestAviSplitterFilter* const m_splitter;
};

class TestAviSplitterFilter : public StreamingFilter {
public:
    TestAviSplitterFilter(HRESULT* result)
        : StreamingFilter(L"Test AVI splitter", CLSID_AviSplitter), m_input(this, this, &m_interfaceLock, result),
          m_output(this, this, &m_interfaceLock, result) {}
    // The thread works on this object through a plain pointer, so it is stopped before the members
    // are destroyed.
    ~TestAviSplitterFilter() override { StopThread(); }

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override {
        return index == 0 ? static_cast<CBasePin*>(&m_input) : index == 1 ? &m_output : nullptr;
    }

    HRESULT Load(IAsyncReader* reader) {
        LONGLONG total = 0, available = 0;
        HRESULT hr = reader->Length(&total, &available);
        // Files above 64 MiB are refused, because the whole content is held in memory.
        if (FAILED(hr) || available <= 0 || available > (64 << 20))
            return VFW_E_INVALID_FILE_FORMAT;
        std::string data(static_cast<size_t>(available), '\0');
        hr = reader->SyncRead(0, static_cast<LONG>(available), reinterpret_cast<BYTE*>(&data[0]));
        if (FAILED(hr) || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "AVI ") != 0)
            return VFW_E_INVALID_FILE_FORMAT;
        AviContent content;
        bool inVideo = false;
        // Starts after the 12 bytes of "RIFF", size and "AVI ", which were checked above.
        Walk(data, 12, data.size(), &content, &inVideo);
        if (content.width <= 0 || content.height <= 0 || content.frameDuration <= 0)
            return VFW_E_INVALID_FILE_FORMAT;
        CritSecGuard guard(m_streamLock);
        // The file is parsed into a local first, so a refused file leaves the earlier content as
        // it was.
        m_content = std::move(content);
        m_position = 0;
        return S_OK;
    }

    // The stream's content, fixed once the input is connected.
    const AviContent& Content() const { return m_content; }
    REFERENCE_TIME Duration() const {
        // 50 frames of 400000 make 20000000, or two seconds.
        return m_content.frameDuration * static_cast<REFERENCE_TIME>(m_content.frames.size());
    }
    REFERENCE_TIME Position() {
        CritSecGuard guard(m_streamLock);
        return m_position;
    }

    HRESULT Seek(REFERENCE_TIME position) {
        if (position < 0)
            position = 0;
        const bool streaming = m_thread.IsValid();
        if (streaming) {
            // The flush comes before the stop: it makes the filters downstream give up a delivery
            // the thread may be waiting in, so that the thread can see the stop request. It ends
            // only after the thread has, so no old sample follows it.
            m_output.DeliverBeginFlush();
            StopThread();
            m_output.DeliverEndFlush();
        }
        {
            CritSecGuard guard(m_streamLock);
            // There is no upper limit: from a position past the last frame the thread sends just
            // the end of stream.
            m_position = position;
        }
        if (streaming)
            StartThread();
        return S_OK;
    }

private:
    void StartStreaming() override {
        // Without a connected output there is nobody to deliver to, and the filter changes state
        // without a thread.
        if (m_output.IsConnected())
            StartThread();
    }
    void StopStreaming() override { StopThread(); }
    void StartThread() {
        if (m_thread)
            return;
        // Cleared before the thread exists; otherwise the request that ended the previous thread
        // would end this one at once.
        m_stop = 0;
        m_thread.Reset(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
    }
    void StopThread() {
        if (!m_thread)
            return;
        InterlockedExchange(&m_stop, 1);
        WaitForSingleObject(m_thread.Get(), 10000);
        m_thread.Reset();
    }
    static DWORD WINAPI ThreadProc(void* self) {
        static_cast<TestAviSplitterFilter*>(self)->Stream();
        return 0;
    }
    void Stream() {
        REFERENCE_TIME segmentStart;
        {
            CritSecGuard guard(m_streamLock);
            segmentStart = m_position;
        }
        const REFERENCE_TIME frame = m_content.frameDuration;
        // Announces the segment before its first sample, since the sample times below count from
        // its start.
        m_output.DeliverNewSegment(segmentStart, Duration(), 1.0);
        // Rounds down to the frame showing at that time. A seek to 1000000 with frames of 400000
        // gives index 2, which begins at 800000; its start of -200000 is raised to 0 below and its
        // stop is 200000.
        size_t index = static_cast<size_t>(segmentStart / frame);
        for (; index < m_content.frames.size(); ++index) {
            // Exchanging 0 for 0 changes nothing and serves as an atomic read of the flag.
            if (InterlockedCompareExchange(&m_stop, 0, 0))
                return;
            ComPointer<IMediaSample> sample;
            // This also fails once the allocator is decommitted, which is how a stop wakes a
            // thread waiting for a free buffer.
            if (FAILED(m_output.GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0)))
                return;
            const std::string& data = m_content.frames[index];
            BYTE* buffer = nullptr;
            sample->GetPointer(&buffer);
            const long size =
                static_cast<long>(data.size()) < sample->GetSize() ? static_cast<long>(data.size()) : sample->GetSize();
            std::memcpy(buffer, data.data(), static_cast<size_t>(size));
            sample->SetActualDataLength(size);
            REFERENCE_TIME start = static_cast<REFERENCE_TIME>(index) * frame - segmentStart;
            REFERENCE_TIME stop = start + frame;
            if (start < 0)
                start = 0;
            sample->SetTime(&start, &stop);
            // Each Motion JPEG frame decodes without its neighbours, so playback may begin at any
            // of them.
            sample->SetSyncPoint(TRUE);
            // S_FALSE ends the loop as well as an error, since it means that downstream wants no
            // more samples. No end of stream is sent then.
            if (m_output.Deliver(sample) != S_OK)
                return;
            // The lock is taken after the delivery, so Position does not have to wait while a
            // sample is blocked downstream.
            CritSecGuard guard(m_streamLock);
            m_position = static_cast<REFERENCE_TIME>(index + 1) * frame;
        }
        m_output.DeliverEndOfStream();
    }

    SplitterInputPin m_input;
    SplitterOutputPin m_output;
    AviContent m_content; // written when the input connects, before any streaming
    CCritSec m_streamLock;
    REFERENCE_TIME m_position = 0; // guarded by m_streamLock
    UniqueKernelHandle m_thread;   // the streaming thread; started and stopped under m_interfaceLock or by Seek
    // Set by StopThread and looked at by Stream before each frame.
    volatile LONG m_stop = 0;
};

HRESULT SplitterInputPin::CompleteConnect(IPin* receivePin) {
    ComPointer<IAsyncReader> reader;
    HRESULT hr =
        receivePin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(reader.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    // Loading comes before the base class completes the connection, so a file that cannot be
    // parsed makes the connection fail.
    hr = m_splitter->Load(reader);
    if (FAILED(hr))
        return hr;
    return CBasePin::CompleteConnect(receivePin);
}

SplitterOutputPin::SplitterOutputPin(CBaseFilter* filter, TestAviSplitterFilter* splitter, CCritSec* lock,
                                     HRESULT* result)
    : SeekingOutputPin(L"Test AVI output", filter, lock, result, L"Stream 00"), m_splitter(splitter) {}

HRESULT SplitterOutputPin::GetMediaType(int position, CMediaType* type) {
    if (position < 0)
        return E_INVALIDARG;
    const AviContent& content = m_splitter->Content();
    // There is one type, at position 0, and none while the width is still zero because no file has
    // been loaded.
    if (position > 0 || content.width <= 0)
        return VFW_S_NO_MORE_ITEMS;
    *type =
        MakeVideoType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo, content.width, content.height, 24, content.frameDuration);
    // Compressed frames differ in length, so the type must not promise a fixed sample size.
    type->SetVariableSize();
    return S_OK;
}

HRESULT SplitterOutputPin::CheckMediaType(const CMediaType* type) {
    return IsEqualGUID(type->majortype, MEDIATYPE_Video) && IsEqualGUID(type->subtype, MEDIASUBTYPE_MJPG) &&
                   m_splitter->Content().width > 0
               ? S_OK
               : S_FALSE;
}

HRESULT SplitterOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // Begins at 1 so that a file without frames does not ask for buffers of size zero. Sizing for
    // the largest frame spares Stream from cutting one short.
    long largest = 1;
    for (const std::string& frame : m_splitter->Content().frames)
        largest = static_cast<long>(frame.size()) > largest ? static_cast<long>(frame.size()) : largest;
    return RequestBuffers(allocator, request, 2, largest);
}

REFERENCE_TIME SplitterOutputPin::SeekingDuration() {
    return m_splitter->Duration();
}

REFERENCE_TIME SplitterOutputPin::SeekingPosition() {
    return m_splitter->Position();
}

HRESULT SplitterOutputPin::SeekTo(REFERENCE_TIME position) {
    return m_splitter->Seek(position);
}

} // namespace

HRESULT CreateTestAviSplitter(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The constructors of the base classes and pins report failures through this variable, so it
    // has to start as a success.
    HRESULT hr = S_OK;
    auto* filter = new (std::nothrow) TestAviSplitterFilter(&hr);
    return HandOutFilter(filter, hr, iid, out);
}

} // namespace TestSupport
