#pragma once
// Bilinear resize of 8-bit four-channel images (B, G, R and a fourth byte, each channel
// resized on its own). Uses no Windows API.
//
// Sampling follows pixel centres: destination pixel x takes the source at
// (x + 0.5) × sourceWidth / destinationWidth − 0.5, clamped to the image, and likewise in y;
// all four bytes of every destination pixel are written.

#include <cstdint>

enum class ResizeStatus : int {
    Ok = 0,
    InvalidArgument = -1, // null pointer, a size below 1 or a row step too small for its width
    OutOfMemory = -2,     // the work buffer could not be allocated
};

// `sourceStep` and `destinationStep` are the byte distances between rows (at least width × 4).
ResizeStatus ResizeLinear8u4(const uint8_t* source, int sourceWidth, int sourceHeight, int sourceStep,
                             uint8_t* destination, int destinationWidth, int destinationHeight, int destinationStep);
