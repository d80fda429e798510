#pragma once
// The camera graph's functions: the only way other code opens, closes and controls the camera.

#include <windows.h>

#include <dshow.h>

#include <ks.h>
#include <ksproxy.h>

#include "media/ICoravelCamCallback.h"

// Opens camera `videoIndex` of the camera model in its selected format and starts delivering
// frames to `callback`. E_INVALIDARG for an index outside the camera list.
HRESULT OpenCaptureDevice(int videoIndex, int audioIndex, ICoravelCamCallback* callback);
// Stops and frees the graph; returns 0.
int CloseCaptureDevice();
// The open camera's control interfaces, with a reference for the caller: 0, or -1 when there
// is no open camera or it lacks the interface.
int GetCameraControl(IAMCameraControl** out);
int GetVideoProcAmp(IAMVideoProcAmp** out);
int GetKsControl(IKsControl** out);
