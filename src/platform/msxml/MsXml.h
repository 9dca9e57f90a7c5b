#pragma once
// The XML services of the program: the SAX reader and the DOM document, with the COM
// shapes they are used through.

#include "msxml/ComBase.h"
#include "msxml/DomDocument.h"
#include "msxml/MsXmlError.h"
#include "msxml/SaxReader.h"
