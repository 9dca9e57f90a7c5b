#pragma once
// The column interface of every point; its no-value rule is the shared one of MathConstants.h.

#include "afx/afx.h"
#include "foundation/MathConstants.h"

class CTerraDoc;

// How a list, a sort, the quick find or a writer asks a point of any kind for a column.
class CGeoBase
{
public:
    virtual ~CGeoBase() = default;

    // The base empties the text. The reference is the document's active point (0, 0 when
    // none is set); bWithUnits asks for the display form, clear for the bare export and
    // sort form.
    virtual void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                        bool bWithUnits) const;
    // The base answers no value for every column and throws nothing.
    virtual double GetDouble(int nColumn) const;
};
