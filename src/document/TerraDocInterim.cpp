// The answer of the document's hover block until it is built: nothing.

#include "document/TerraDoc.h"

CString CTerraDoc::GetFromActivePointText(CString& strText, double, double, double)
{
    strText.Empty();
    return strText;
}
