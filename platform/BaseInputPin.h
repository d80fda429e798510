#pragma once
// CBaseInputPin: an input pin that receives samples through IMemInputPin. Upstream chooses
// the allocator; when it asks us for one we offer the system memory allocator.

#include <atomic>

#include "platform/BasePin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                  const wchar_t* pinName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IMemInputPin
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
    // Checks that the pin may take the sample now: S_OK, S_FALSE while flushing, or an error.
    // Derived pins call it first and then handle the sample.
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

    // IPin
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;

    HRESULT BreakConnect() override;
    HRESULT Inactive() override;

    // S_OK when samples may flow, S_FALSE while flushing, else the reason they may not.
    HRESULT CheckStreaming();
    bool IsFlushing() const { return m_bFlushing; }
    bool IsReadOnly() const { return m_bReadOnly; }

protected:
    ComPointer<IMemAllocator> m_pAllocator; // guarded by m_pLock
    std::atomic<bool> m_bReadOnly{false};
    std::atomic<bool> m_bFlushing{false};     // written under m_pLock, read by the streaming thread
    std::atomic<bool> m_bRunTimeError{false}; // set when a sample could not be handled; cleared by a stop or a flush
};
