#pragma once
// System libraries that only some commands need are opened when first used rather than at
// start-up, as LoadLibrary and GetProcAddress do: a start maps less, and a library that is
// missing leaves only its own commands without it.
#include <dlfcn.h>

// The libraries opened so, by the names of the versions the program is built against.
inline constexpr const char* kAfxCurlLibrary = "libcurl.so.4";
inline constexpr const char* kAfxZipLibrary = "libzip.so.4";
inline constexpr const char* kAfxUsbLibrary = "libusb-1.0.so.0";
inline constexpr const char* kAfxMtpLibrary = "libmtp.so.9";
// The imaging kit's EXIF code with libexiv2 under it, a library of the program's own in the
// build's lib/ folder, which the programs' run path names.
inline constexpr const char* kAfxExifModule = "libquorvel_exif.so";
// The browser control's web engine for web pages, a library of the program's own there too.
inline constexpr const char* kAfxWebEngineModule = "libquorvel_webengine.so";
inline constexpr const char* kAfxLibrariesOpenedOnUse[] = {kAfxCurlLibrary, kAfxZipLibrary, kAfxUsbLibrary,
                                                           kAfxMtpLibrary,  kAfxExifModule, kAfxWebEngineModule};

// Kept open to the process's end; nullptr when the library is not installed.
inline void* AfxOpenLibrary(const char* pszName)
{
    return dlopen(pszName, RTLD_NOW | RTLD_LOCAL);
}

// The library's function of that name, or false when it has none.
template <typename Function>
bool AfxFindFunction(void* pLibrary, const char* pszName, Function& function)
{
    function = pLibrary ? reinterpret_cast<Function>(dlsym(pLibrary, pszName)) : nullptr;
    return function != nullptr;
}
