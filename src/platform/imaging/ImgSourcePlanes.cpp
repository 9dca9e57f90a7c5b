// The imaging kit's channel and plane operations on pixel buffers.
#include "imaging/ImgSource.h"

#include <algorithm>

// Works on 8-bit pixel buffers owned by the caller: one function copies a single channel out of
// interleaved pixels into a plane, the other widens the bright areas of a grey plane. The two
// share no state. Strides are in bytes and may include padding, which is left unwritten in the
// output.
BOOL is6_ExtractOneChannel(const BYTE* pImage, UINT32 uWidth, UINT32 uHeight, UINT32 uRowStride, UINT32 uBytesPerPixel,
                           UINT32 uChannel, BYTE* pPlane, UINT32 uPlaneRowStride)
{
    if (!pImage || !pPlane || uChannel >= uBytesPerPixel || uRowStride < uWidth * uBytesPerPixel ||
        uPlaneRowStride < uWidth)
        return FALSE;
    for (UINT32 y = 0; y < uHeight; ++y) {
        const BYTE* pIn = pImage + static_cast<size_t>(y) * uRowStride + uChannel;
        BYTE* pOut = pPlane + static_cast<size_t>(y) * uPlaneRowStride;
        for (UINT32 x = 0; x < uWidth; ++x)
            pOut[x] = pIn[static_cast<size_t>(x) * uBytesPerPixel];
    }
    return TRUE;
}

// Each output pixel becomes the largest input value under the non-zero kernel cells centred on it.
// The output must not overlap the input, since later pixels still read the original neighbours.
BOOL is6_DilateGrey(const BYTE* pIn, UINT32 uWidth, UINT32 uHeight, UINT32 uInRowStride, BYTE* pOut,
                    UINT32 uOutRowStride, const BYTE* pKernel, UINT32 uKernelWidth, UINT32 uKernelHeight)
{
    // Odd kernel sides give a true centre: a width of 5 has radius 2 and reaches from -2 to 2.
    if (!pIn || !pOut || !pKernel || uKernelWidth % 2 == 0 || uKernelHeight % 2 == 0 || uInRowStride < uWidth ||
        uOutRowStride < uWidth)
        return FALSE;
    const long rx = uKernelWidth / 2;
    const long ry = uKernelHeight / 2;
    for (long y = 0; y < static_cast<long>(uHeight); ++y) {
        for (long x = 0; x < static_cast<long>(uWidth); ++x) {
            // Stays 0 if no active cell falls inside the image.
            BYTE largest = 0;
            for (long ky = -ry; ky <= ry; ++ky) {
                long sy = y + ky;
                if (sy < 0 || sy >= static_cast<long>(uHeight))
                    continue;
                for (long kx = -rx; kx <= rx; ++kx) {
                    long sx = x + kx;
                    if (sx < 0 || sx >= static_cast<long>(uWidth) || !pKernel[(ky + ry) * uKernelWidth + (kx + rx)])
                        continue;
                    largest = std::max(largest, pIn[sy * static_cast<long>(uInRowStride) + sx]);
                }
            }
            pOut[y * static_cast<long>(uOutRowStride) + x] = largest;
        }
    }
    return TRUE;
}
