/*
 * Formats a double with fixed decimals by forwarding to CNumberText::WriteFixed.
 */
#include "objects/FixedText.h"

#include "foundation/NumberText.h"

size_t WriteFixedDecimals(char* pBuffer, double dValue, int nDecimals)
{
    return CNumberText::WriteFixed(pBuffer, dValue, nDecimals);
}
