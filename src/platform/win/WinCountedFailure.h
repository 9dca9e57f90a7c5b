#pragma once
// The counter behind the tests' "fail after N" switches: -1 lets every call through; N >= 0
// lets N more through and fails each one after them.
#include <atomic>

inline bool AfxCountedFailureDue(std::atomic<long long>& nAllowed)
{
    long long n = nAllowed.load();
    while (n >= 0) {
        if (n == 0)
            return true;
        if (nAllowed.compare_exchange_weak(n, n - 1))
            return false;
    }
    return false;
}
