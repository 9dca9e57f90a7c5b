#pragma once
// The no-value rule of the object model and the column interface of every point.

#include "afx/afx.h"

class CTerraDoc;

// A double that holds this has no value; a float field holds the float nearest to it.
constexpr double kNoValue = 1e25;

// Not an equality test, so the float form of the constant still counts after widening.
inline bool IsNoValue(double x)
{
    return x > 9.99e24;
}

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
