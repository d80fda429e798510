#pragma once
// A sink writer that encodes nothing and keeps a record of every call, for the recorder's
// tests (the system's sink writer cannot encode where the tests run). FakeSinkWriterFactory
// stands in for MFCreateSinkWriterFromURL through the recorder's platform seam; it records each
// creation and can be told to fail any step or to refuse frame sizes.
//
// It refuses what the system's writer refuses, and keeps each refusal (Refusals), so that a
// recorder that asks for something wrong fails its test:
//   - AddStream once writing began, BeginWriting twice or with no stream, a sample before
//     BeginWriting or after Finalize: MF_E_INVALIDREQUEST;
//   - an input type the stream's encoder cannot be reached from (SetInputMediaType):
//     MF_E_INVALIDMEDIATYPE. Video: uncompressed, of the encoded stream's frame size. Sound: PCM
//     (8, 16, 24 or 32 bits) or float (32 bits) whose block alignment and byte rate agree with
//     its channels, bits and rate; into AAC only an AAC type the encoder takes (16 bits,
//     44.1 or 48 kHz, 1, 2 or 6 channels, 12 000 to 24 000 bytes per second); into an
//     uncompressed stream only that same format;
//   - a sample without a time (MF_E_NO_SAMPLE_TIMESTAMP), at a negative time or earlier than
//     the stream's last one (MF_E_INVALID_TIMESTAMP), or shorter than one frame, or not whole
//     audio blocks (MF_E_BUFFERTOOSMALL).
// Each writer creates its file and appends, for every sample it takes, a record of it (stream,
// time, duration, length) followed by the sample's own bytes, at most BytesPerSample of them.

#include <windows.h>

#include <strmif.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"

namespace TestSupport {

// The steps a test can make fail.
enum class SinkStep {
    AddVideoStream,
    AddAudioStream,
    SetVideoInput,
    SetAudioInput,
    BeginWriting,
    WriteVideo,
    WriteAudio,
    Finalize
};

class FakeSinkWriter : public IMFSinkWriter {
public:
    struct Sample {
        DWORD stream;
        LONGLONG time;
        LONGLONG duration;
        DWORD length;
        uint64_t hash; // FNV-1a of the sample's bytes
        DWORD thread;
    };
    struct Refusal {
        std::string call; // "WriteSample 1", "SetInputMediaType 0", ...
        HRESULT hr;
        std::string why;
    };
    struct CodecCall {
        bool set; // false: a read
        GUID key;
        ULONG value;
    };

    std::wstring Path() const { return m_path; }
    // Every call in order: "AddStream 0", "SetInputMediaType 0", "Codec get", "Codec set",
    // "BeginWriting", "Finalize" (samples are in Samples only).
    std::vector<std::string> Calls();
    // The encoded type of each stream added, by index; a copy.
    std::vector<ComPointer<IMFMediaType>> OutputTypes();
    // The input type set on a stream (null when none was set); a copy.
    ComPointer<IMFMediaType> InputType(DWORD stream);
    std::vector<Sample> Samples();
    std::vector<Sample> SamplesOf(DWORD stream);
    std::vector<CodecCall> CodecCalls();
    // Every call refused by the rules above (not the faults a test asked for).
    std::vector<Refusal> Refusals();
    bool Finalized();
    // The index of the first stream with this major type, or -1.
    int StreamOf(const GUID& majorType);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IMFSinkWriter
    HRESULT STDMETHODCALLTYPE AddStream(IMFMediaType* type, DWORD* index) override;
    HRESULT STDMETHODCALLTYPE SetInputMediaType(DWORD index, IMFMediaType* type, IMFAttributes* parameters) override;
    HRESULT STDMETHODCALLTYPE BeginWriting() override;
    HRESULT STDMETHODCALLTYPE WriteSample(DWORD index, IMFSample* sample) override;
    HRESULT STDMETHODCALLTYPE SendStreamTick(DWORD index, LONGLONG timestamp) override;
    HRESULT STDMETHODCALLTYPE PlaceMarker(DWORD index, void* context) override;
    HRESULT STDMETHODCALLTYPE NotifyEndOfSegment(DWORD index) override;
    HRESULT STDMETHODCALLTYPE Flush(DWORD index) override;
    HRESULT STDMETHODCALLTYPE Finalize() override;
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD index, REFGUID service, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE GetStatistics(DWORD index, MF_SINK_WRITER_STATISTICS* statistics) override;

    void RecordCodecCall(bool set, const GUID& key, ULONG value);

private:
    friend class FakeSinkWriterFactory;
    explicit FakeSinkWriter(const std::wstring& path);
    virtual ~FakeSinkWriter();
    bool IsVideo(DWORD index);                                                   // under m_lock
    void Call(const std::string& text);                                          // under m_lock
    HRESULT Refuse(const std::string& call, HRESULT hr, const std::string& why); // under m_lock
    void AppendToFile(const Sample& record, const BYTE* data, DWORD length);

    LONG m_refs = 1;
    const std::wstring m_path;
    CCritSec m_lock;
    std::vector<std::string> m_calls;                    // guarded by m_lock
    std::vector<ComPointer<IMFMediaType>> m_outputTypes; // guarded by m_lock
    std::vector<ComPointer<IMFMediaType>> m_inputTypes;  // guarded by m_lock
    std::vector<Sample> m_samples;                       // guarded by m_lock
    std::vector<CodecCall> m_codecCalls;                 // guarded by m_lock
    std::vector<Refusal> m_refusals;                     // guarded by m_lock
    std::vector<LONGLONG> m_lastTimes;                   // per stream; guarded by m_lock
    bool m_began = false;                                // guarded by m_lock
    bool m_finalized = false;                            // guarded by m_lock
};

class FakeSinkWriterFactory {
public:
    struct Creation {
        std::wstring path;
        bool withAttributes;
        UINT32 hardwareTransforms; // the attribute's value, 0 when absent
    };

    static FakeSinkWriterFactory& Instance();
    // The function the recorder's platform seam takes.
    static HRESULT STDAPICALLTYPE Create(LPCWSTR url, IMFByteStream* stream, IMFAttributes* attributes,
                                         IMFSinkWriter** writer);

    // Forgets every record and fault; each sample's record in the file keeps at most
    // `bytesPerSample` of its bytes (default 4096).
    void Reset();
    void SetBytesPerSample(DWORD bytes);
    // Creation fails with `hr` when asked with attributes (hardware encoders) or without them.
    void FailCreate(bool withAttributes, HRESULT hr);
    // The step fails with `hr` on every writer made from now on.
    void FailStep(SinkStep step, HRESULT hr);
    // Video types wider than `width` are refused at AddStream (0: every size is taken).
    void RefuseWidthsAbove(UINT32 width);
    // The next WriteSample of `stream`, on any writer, stops as it enters (before the writer
    // looks at its state) until ReleaseHeldWrite or Reset: a test can end the recording while
    // a sample is on its way into the writer.
    void HoldNextWrite(DWORD stream);
    // Waits until the write asked for has stopped (up to timeoutMs).
    bool WaitForHeldWrite(DWORD timeoutMs);
    void ReleaseHeldWrite();

    std::vector<Creation> Creations();
    // Every writer made since the last Reset, oldest first (references held by the list).
    std::vector<ComPointer<FakeSinkWriter>> Writers();
    ComPointer<FakeSinkWriter> LastWriter();

    // For the writers.
    HRESULT FaultOf(SinkStep step);
    UINT32 RefusedAbove();
    DWORD BytesPerSample();
    // Stops the calling write here when it is the one to hold.
    void HoldIfAsked(DWORD stream);

private:
    FakeSinkWriterFactory();
    CCritSec m_lock;
    std::vector<Creation> m_creations;                  // guarded by m_lock
    std::vector<ComPointer<FakeSinkWriter>> m_writers;  // guarded by m_lock
    HRESULT m_failWithAttributes = S_OK;                // guarded by m_lock
    HRESULT m_failWithout = S_OK;                       // guarded by m_lock
    std::vector<std::pair<SinkStep, HRESULT>> m_faults; // guarded by m_lock
    UINT32 m_refuseAbove = 0;                           // guarded by m_lock
    DWORD m_bytesPerSample = 4096;                      // guarded by m_lock
    bool m_holdArmed = false;                           // guarded by m_lock
    DWORD m_holdStream = 0;                             // guarded by m_lock
    UniqueKernelHandle m_writeHeld;                     // manual-reset: the held write waits
    UniqueKernelHandle m_writeReleased;                 // manual-reset: it may go on
};

// FNV-1a of a byte range.
uint64_t HashBytes(const BYTE* data, size_t length);

} // namespace TestSupport
