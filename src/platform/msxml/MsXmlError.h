#pragma once
// The HRESULTs with which the SAX reader and the DOM document report a document they could
// not read. They are stable, so messages and logs can be compared between runs:
//
//   XML_E_PARSER_BASE + n   the parser's own error number n (libxml2's numbering), for
//                           example 0xC00CE54C (n = 76) for an end tag that does not match
//                           its start tag, 0xC00CE504 (n = 4) for an empty document,
//                           0xC00CE51A (n = 26) for an entity that is not defined,
//                           0xC00CE509 (n = 9) for a character that is not allowed (also
//                           bytes that are not UTF-8 in a document that declares nothing),
//                           0xC00CE551 (n = 81) for bytes that are not in the encoding the
//                           document declares, 0xC00CE520 (n = 32) for an encoding not known,
//                           0xC00CE54D (n = 77) for a text that ends before its root element
//                           is closed (a file cut short)
//   XML_E_DTD_PROHIBITED    a document type declaration: DTDs are refused, so no entity is
//                           ever declared, loaded or expanded
//   XML_E_TOO_DEEP          elements nested deeper than XML_MAX_ELEMENT_DEPTH
//   XML_E_TOO_MANY_ATTRIBUTES  an element with more than XML_MAX_ATTRIBUTES attributes
//   XML_E_NOT_LOCAL_FILE    a URL (http:, https:, file: ...) where a local path is expected
//
// A parse that a content handler stops by returning a failure code returns that code.
// A file that cannot be read gives HRESULT_FROM_WIN32 of the system's error, for example
// 0x80070002 for a file that does not exist.

#include "win/WinTypes.h"

#define XML_E_PARSER_BASE static_cast<HRESULT>(0xC00CE500u)
#define XML_E_DTD_PROHIBITED static_cast<HRESULT>(0xC00CE4F1u)
#define XML_E_TOO_DEEP static_cast<HRESULT>(0xC00CE4F2u)
#define XML_E_NOT_LOCAL_FILE static_cast<HRESULT>(0xC00CE4F3u)
#define XML_E_TOO_MANY_ATTRIBUTES static_cast<HRESULT>(0xC00CE4F4u)

// The deepest nesting of elements that is read; MSXML's SAX reader has the same default.
constexpr int XML_MAX_ELEMENT_DEPTH = 256;

// The most attributes (namespace declarations included) one element may have. No real file
// comes near it; far more would cost the parser time that grows with the square of the count.
constexpr int XML_MAX_ATTRIBUTES = 4096;
