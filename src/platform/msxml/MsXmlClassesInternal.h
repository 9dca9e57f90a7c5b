#pragma once
// The classes that AfxComCreateInstance knows by program id. Each returns a new object
// with no reference yet.

#include "msxml/ComBase.h"

IUnknown* AfxNewSaxXmlReader();
IUnknown* AfxNewDomDocument();
