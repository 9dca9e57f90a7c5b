#pragma once
// A combo box whose items carry a number or a pointer of data; AddString gives the index the
// new item took (the box may sort).

#include "afx/afxwin.h"

class CIDCombo : public CComboBox
{
public:
    CIDCombo() = default;
};
