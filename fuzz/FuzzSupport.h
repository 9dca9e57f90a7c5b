#pragma once
// What every harness shares: a private home for settings and files, error reports that are
// logged instead of shown, and the inputs as files or texts.

#include "afx/afx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Sets up the process once: a fresh home under $TMPDIR, a headless application, the "C"
// locale, and error reports answered without a window.
void FuzzSetUp();

// The run's own folder, where harnesses put their files.
const std::string& FuzzFolder();

// The input written to a file of that name in the run's folder; its path.
std::string FuzzWriteFile(const std::string& name, const uint8_t* data, size_t size);

// The input read as UTF-8 text.
CString FuzzText(const uint8_t* data, size_t size);

// A property of what was read that must hold: the fuzzer is told of a failure by an abort.
inline void FuzzCheck(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// Runs a reader on the input. The reports and exceptions the program raises on bad input
// (CException*, _com_error) are its answer, not a fault; anything else reaches the fuzzer.
template <class Reader>
void FuzzRead(Reader&& reader)
{
    try {
        reader();
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {}
}
