// The column interface of every point and its no-value rule.
#include "objects/GeoBase.h"

void CGeoBase::GetStr(CTerraDoc*, int, CString& strText, double, double, bool) const
{
    strText.Empty();
}

double CGeoBase::GetDouble(int) const
{
    return kNoValue;
}
