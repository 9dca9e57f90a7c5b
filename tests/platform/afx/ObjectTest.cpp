/*
 * Exercises runtime class information, creation of objects by class, and the exceptions that are
 * thrown as pointers. A small family of one base and two sibling classes gives the class queries
 * something to tell apart. The exception tests catch by pointer, read what they need and then call
 * Delete, in that order, because the object may be gone afterwards. The memory tests force a real
 * allocation failure and count how often the installed handler is asked. _com_error differs in
 * that it is thrown by value and needs no Delete.
 */
#include "afx/afx.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

class CShapeBase : public CObject
{
    DECLARE_DYNAMIC(CShapeBase)
};
IMPLEMENT_DYNAMIC(CShapeBase, CObject)

class CCircle : public CShapeBase
{
    // This macro pair adds a creation function to the class information, which needs a constructor
    // without arguments.
    DECLARE_DYNCREATE(CCircle)
public:
    // A created object showing 7 proves that the constructor ran.
    int m_radius = 7;
};
IMPLEMENT_DYNCREATE(CCircle, CShapeBase)

class CSquare : public CShapeBase
{
    // Class information without a creation function, so CreateObject on this class returns null.
    DECLARE_DYNAMIC(CSquare)
};
IMPLEMENT_DYNAMIC(CSquare, CShapeBase)

namespace {

TEST(ObjectTest, RuntimeClassesKnowTheirAncestry)
{
    CCircle circle;
    // The queries go through a base pointer, so the answers must come from the object's actual
    // class and not from the declared type.
    CObject* object = &circle;
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CShapeBase)));
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CObject)));
    // The siblings share a parent, but the search climbs from CCircle through CShapeBase to
    // CObject and never meets CSquare.
    EXPECT_FALSE(object->IsKindOf(RUNTIME_CLASS(CSquare)));
    EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, object), &circle);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CSquare, object), nullptr);
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, "CCircle");
}

TEST(ObjectTest, DynamicCreationByClassAndName)
{
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CCircle)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<CCircle*>(made.get())->m_radius, 7);
    // The lookup compares the plain class name as text; an unknown name finds no class and gives
    // null.
    std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("CCircle"));
    EXPECT_TRUE(byName && byName->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_EQ(RUNTIME_CLASS(CSquare)->CreateObject(), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
}

TEST(ExceptionTest, FileExceptionsMapErrnoToWindowsCauses)
{
    // One errno value with the portable cause and the Windows error code that must both come out
    // of it.
    struct Row
    {
        int errnoValue;
        int cause;
        LONG osError;
    };
    const Row rows[] = {
        {ENOENT, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {EACCES, CFileException::accessDenied, ERROR_ACCESS_DENIED},
        {EMFILE, CFileException::tooManyOpenFiles, ERROR_TOO_MANY_OPEN_FILES},
        {ENOSPC, CFileException::diskFull, ERROR_DISK_FULL},
        {EBUSY, CFileException::sharingViolation, ERROR_SHARING_VIOLATION},
        {EIO, CFileException::hardIO, ERROR_IO_DEVICE},
    };
    for (const Row& r : rows) {
        try {
            CFileException::ThrowErrno(r.errnoValue, u"/data/trip.gpx");
        } catch (CException* e) {
            // The handler receives the base pointer, and the checked downcast proves that the
            // thrown object is a file exception before its fields are read.
            auto* fe = DYNAMIC_DOWNCAST(CFileException, e);
            ASSERT_NE(fe, nullptr);
            EXPECT_EQ(fe->m_cause, r.cause) << std::strerror(r.errnoValue);
            EXPECT_EQ(fe->m_lOsError, r.osError) << std::strerror(r.errnoValue);
            TCHAR message[200];
            EXPECT_TRUE(fe->GetErrorMessage(message, 200));
            EXPECT_NE(CString(message).Find(u"/data/trip.gpx"), -1);
            // fe points to the same object as e, so Delete has to come after the last use of
            // either.
            e->Delete();
        }
    }
}

TEST(ExceptionTest, ErrorMessageIsCutToTheCallersBuffer)
{
    CFileException e(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, u"/a/long/file/name.gpx");
    // Eight units leave room for seven characters and the terminator, hence the length of 7 below.
    // The cut still counts as success.
    TCHAR small[8];
    EXPECT_TRUE(e.GetErrorMessage(small, 8));
    EXPECT_EQ(AfxStrLen(small), 7);
}

// More than any address space holds: the allocation fails for certain.
volatile size_t kImpossibleSize = size_t(1) << 62;

TEST(ExceptionTest, ExhaustedMemoryArrivesAsCMemoryException)
{
    // Skipping returns from the test at this point, before the impossible allocation is tried.
    if (kAfxTestAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's allocator ends the process instead";
    bool caught = false;
    try {
        ::operator delete(::operator new(kImpossibleSize));
    } catch (CMemoryException* e) {
        caught = true;
        e->Delete();
    }
    EXPECT_TRUE(caught);
    // The static exception survives Delete, so a second failure is reported too.
    caught = false;
    try {
        AfxThrowMemoryException();
    } catch (CException* e) {
        // Caught through the base class, so the runtime class has to confirm which exception
        // arrived.
        caught = e->IsKindOf(RUNTIME_CLASS(CMemoryException));
        e->Delete();
    }
    EXPECT_TRUE(caught);
}

int g_retries = 0;
// A result other than zero asks operator new to try again, and zero makes it give up. The first
// call returns 1 and the second 0.
int RetryOnceHandler(size_t)
{
    return g_retries++ == 0;
}

TEST(ExceptionTest, TheProgramsNewHandlerIsAskedFirst)
{
    if (kAfxTestAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's allocator ends the process instead";
    // The counter is global, so it is reset for the case that the test runs repeatedly in one
    // process.
    g_retries = 0;
    AFX_PNH previous = AfxSetNewHandler(RetryOnceHandler);
    try {
        ::operator delete(::operator new(kImpossibleSize));
    } catch (CMemoryException* e) {
        e->Delete();
    }
    // The handler belongs to the whole program; left in place, it would also answer failed
    // allocations in later tests.
    AfxSetNewHandler(previous);
    // The first failure asks for a retry, the second is refused and leads to the exception, which
    // makes two calls.
    EXPECT_EQ(g_retries, 2);
}

TEST(ExceptionTest, ComErrorCarriesResultAndText)
{
    try {
        throw _com_error(E_INVALIDARG);
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
        EXPECT_EQ(CString(e.ErrorMessage()), u"The parameter is incorrect.");
    }
    // A description passed to the constructor takes the place of the system's text for the code.
    // Without one, a code that has no known text is shown in hexadecimal, as the bare error below
    // expects.
    _com_error described(static_cast<HRESULT>(0xC00CE501u), u"bad xml");
    EXPECT_EQ(CString(described.ErrorMessage()), u"bad xml");
    EXPECT_EQ(described.Description(), u"bad xml");
    _com_error bare(static_cast<HRESULT>(0xC00CE501u));
    EXPECT_EQ(CString(bare.ErrorMessage()), u"Unknown error 0xC00CE501");
}

} // namespace
