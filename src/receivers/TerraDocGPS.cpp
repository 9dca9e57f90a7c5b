// The run-time class of the program's documents.

#include "receivers/TerraDocGPS.h"

IMPLEMENT_DYNCREATE(CTerraDocGPS, CTerraDoc)
