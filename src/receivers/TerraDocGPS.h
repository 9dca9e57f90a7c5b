#pragma once
// The document class of the running program: a GPS data document, to which the receiver
// work adds the commands that send to and receive from a GPS.

#include "document/TerraDoc.h"

class CTerraDocGPS : public CTerraDoc
{
    DECLARE_DYNCREATE(CTerraDocGPS)
};
