#pragma once
// What the receiver tests share: texts both ways and rows of the model table picked by what
// they can do.

#include "afx/afx.h"
#include "common/Utf8Text.h"
#include "receivers/GPSModelTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

inline CString W(const std::string& text)
{
    return AfxUtf8ToString(text.c_str());
}

inline bool HasAll(int i, uint32_t nMask)
{
    for (uint32_t bit = 1; bit; bit <<= 1)
        if ((nMask & bit) && !GPSModelTable::HasCapability(i, bit))
            return false;
    return true;
}

// The first row of the family with every bit of the mask and none of the refused ones.
inline int FirstOfFamily(uint32_t nFamily, uint32_t nMask = 0, uint32_t nRefused = 0)
{
    for (int i = 0; i < GPSModelTable::GetModelCount(); ++i)
        if (GPSModelTable::GetFamily(i) == nFamily && HasAll(i, nMask) &&
            (nRefused == 0 || !GPSModelTable::HasCapability(i, nRefused)))
            return i;
    ADD_FAILURE() << "no row of family " << nFamily;
    return 0;
}
