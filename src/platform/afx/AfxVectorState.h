#pragma once
// The GUI toolkit's start leaves the upper halves of the vector registers marked in use. Until
// they are cleared, every switch between code with and without the newer instruction encoding
// stalls: the maths library's sines and arc tangents run several times slower, and threads
// started meanwhile inherit the state. Clearing them is harmless at any call boundary.

// Clears the upper halves on processors that have them; does nothing elsewhere.
void AfxClearUpperVectorState();
