#pragma once
// AudioEnumerator: the microphone model. The process-wide list of active audio capture
// endpoints with the media types each offers, kept current through Core Audio's endpoint
// notifications; listeners hear of every microphone appended or removed. At start-up a
// document camera's own microphone (its name, without spaces and in upper case, contains
// "DOCUMENTCAMERA") goes to the front, so that index 0, the default, is the camera's.
//
// Threads: the notification thread of Core Audio changes the list; the user-interface thread
// and the preview window's threads read it. m_lock guards the list and the listeners; records
// handed out carry a reference, and listeners are called outside the lock.

#include <windows.h>

#include <mmdeviceapi.h>

#include <string>
#include <vector>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "media/AudioDevice.h"
#include "media/IAudioChangeListener.h"

class AudioEnumerator : public IMMNotificationClient {
public:
    // The one instance of the program, built (and enumerated) on first use.
    static AudioEnumerator* GetInstance();
    // Shutdown on the program's instance when it was ever built; nothing otherwise. The
    // application calls it before it shuts COM down: the instance itself lives on to the
    // process's end, when COM is gone.
    static void ShutdownInstance();

    // A model of its own, enumerated at once. The program uses GetInstance's; tests make theirs.
    AudioEnumerator();
    virtual ~AudioEnumerator();
    AudioEnumerator(const AudioEnumerator&) = delete;
    AudioEnumerator& operator=(const AudioEnumerator&) = delete;

    // Lists the active capture endpoints and registers for their changes; once.
    HRESULT Init();
    int GetDeviceCount();
    // The microphone at `index` with a reference for the caller. E_INVALIDARG for a null `out`
    // or an index outside the list.
    HRESULT GetDevice(int index, AudioDevice** out);
    // Adds a listener, held until the model ends. E_INVALIDARG for null, E_UNEXPECTED once the
    // model is shut down.
    HRESULT AddListener(IAudioChangeListener* listener);
    // Ends the model for good: unregisters from Core Audio's notifications and lets go of the
    // endpoint enumerator, the microphones and the listeners. The list stays empty from then on.
    // Also done by the destructor.
    void Shutdown();

    // IUnknown: IUnknown and IMMNotificationClient; Release never deletes the model.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMMNotificationClient
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) override;
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

    // True for a document camera's microphone name.
    static bool IsDocumentCameraName(const std::wstring& name);

    // How the endpoint enumerator is made (CoCreateInstance of CLSID_MMDeviceEnumerator); tests
    // install a fake. Returns the one replaced.
    using EndpointEnumeratorFactory = HRESULT(WINAPI*)(IMMDeviceEnumerator** out);
    static EndpointEnumeratorFactory ReplaceEndpointEnumeratorFactory(EndpointEnumeratorFactory factory);

private:
    HRESULT AddActiveEndpoint(LPCWSTR deviceId);
    void RemoveEndpoint(LPCWSTR deviceId);
    void CallListeners(int index, int change);

    LONG m_refCount = 1;
    bool m_initialised = false; // guarded by m_lock
    bool m_shutDown = false;    // guarded by m_lock
    ComPointer<IMMDeviceEnumerator> m_endpoints;
    std::vector<ComPointer<AudioDevice>> m_devices;            // guarded by m_lock
    std::vector<ComPointer<IAudioChangeListener>> m_listeners; // guarded by m_lock
    CCritSec m_lock;
};
