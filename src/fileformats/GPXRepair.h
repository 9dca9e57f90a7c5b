#pragma once
// Two repairs of GPX files that hold bytes XML cannot: each asks for files and writes a
// repaired copy of each beside it, named with "_fixed.gpx" in place of its extension.
// No menu reaches them.

// Removes the control characters that XML does not allow; a file without any is only
// reported, and no copy is written.
void FixGPX2();
// Copies the bytes, putting "FIXED" in place of each run of bytes inside element text that
// are no text (control bytes, or bytes that are no UTF-8), and a line break between tags.
void FixGPX();
