#pragma once
// The C run time's pure-call hook. A call of a pure virtual function (through an object
// still being built or already being destroyed) runs the handler set here; without one it
// ends the process as the C++ library does. The other process-wide hooks have standard
// forms on Linux (std::set_terminate, signal for SIGABRT); the C library here makes no
// invalid-parameter checks, so it has no such hook.

typedef void (*_purecall_handler)();

// Returns the previous handler.
_purecall_handler _set_purecall_handler(_purecall_handler pHandler);
_purecall_handler _get_purecall_handler();
