/*
 * Checks how RunFormattingExceptions turns whatever a callable throws into appended text, a
 * cleared flag and a false result. The two exception classes set a caller's flag when destroyed,
 * so a test can tell whether a caught pointer was freed or still lives. The expected text comes
 * from calling the formatters directly with the same error and source position, so the tests need
 * not repeat their wording. Further tests cover the mode that lets an internal error through and
 * bodies that return normally.
 */
#include "foundation/Errors.h"

#include <gtest/gtest.h>

namespace {

class CTrackedException : public CException
{
public:
    // The flag is held by reference and written by the destructor, so it must outlive the
    // exception, whoever deletes it.
    explicit CTrackedException(bool& bDeleted) : m_bDeleted(bDeleted) {}
    ~CTrackedException() override { m_bDeleted = true; }
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override
    {
        if (pnHelpContext)
            *pnHelpContext = 0;
        return CopyMessage(_T("Disk_full"), lpszError, nMaxError);
    }

private:
    bool& m_bDeleted;
};

class CTrackedInternalError : public CInternalErrorException
{
public:
    explicit CTrackedInternalError(bool& bDeleted)
        : CInternalErrorException(_T("Shape.cpp"), 12, 1, 2), m_bDeleted(bDeleted)
    {}
    ~CTrackedInternalError() override { m_bDeleted = true; }

private:
    bool& m_bDeleted;
};

enum class Thrown
{
    Com,
    Exception,
    InternalError
};

// The text the formatter itself makes of the same error, "Writing." and the same source line.
CString ExpectedText(Thrown thrown)
{
    bool bIgnored = true;
    CString strText = _T("Writing.");
    bool bDeleted = false;
    if (thrown == Thrown::Com) {
        FormatComExceptionText(_com_error(E_FAIL, _T("The parser gave up")), bIgnored, strText, "src\\core\\Shape", 42);
    } else if (thrown == Thrown::Exception) {
        // The formatter gets the address of a local object here, so it may read the exception but
        // must not free it.
        CTrackedException e(bDeleted);
        FormatExceptionText(&e, bIgnored, strText, "src\\core\\Shape", 42);
    } else {
        CTrackedInternalError e(bDeleted);
        FormatExceptionText(&e, bIgnored, strText, "src\\core\\Shape", 42);
    }
    return strText;
}

TEST(RunFormattingExceptions, ThrownErrorsBecomeTheErrorTextAndAreFreed)
{
    struct Row
    {
        Thrown thrown;
        InternalErrors mode;
    };
    // InternalError with Rethrow is left out, because that pair lets the exception escape; the
    // next test covers it.
    const Row rows[] = {
        {Thrown::Com, InternalErrors::Format},           {Thrown::Com, InternalErrors::Rethrow},
        {Thrown::Exception, InternalErrors::Format},     {Thrown::Exception, InternalErrors::Rethrow},
        {Thrown::InternalError, InternalErrors::Format},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "thrown " << static_cast<int>(row.thrown) << ", mode "
                                        << static_cast<int>(row.mode));
        bool bDeleted = false;
        bool bOk = true;
        bool bRanPastThrow = false;
        CString strText = _T("Writing.");
        const bool bResult = RunFormattingExceptions(
            bOk, strText, "src\\core\\Shape", 42,
            [&] {
                if (row.thrown == Thrown::Com)
                    throw _com_error(E_FAIL, _T("The parser gave up"));
                // These are thrown as heap pointers, so whoever catches one must free it; the
                // _com_error above is thrown by value and needs no freeing.
                if (row.thrown == Thrown::Exception)
                    throw new CTrackedException(bDeleted);
                throw new CTrackedInternalError(bDeleted);
                bRanPastThrow = true;
            },
            row.mode);
        EXPECT_FALSE(bResult);
        EXPECT_FALSE(bOk);
        EXPECT_FALSE(bRanPastThrow);
        EXPECT_EQ(strText, ExpectedText(row.thrown));
        // A fixed text is checked too, since ExpectedText comes from the same formatters and would
        // change along with them.
        EXPECT_GE(strText.Find(_T("Writing.\r\nsrc\\core\\Shape, 42")), 0) << "the old text and the source line stay";
        // In the Com rows no tracked object is created, so the flag must stay false.
        EXPECT_EQ(bDeleted, row.thrown != Thrown::Com) << "a caught exception is freed";
    }
}

TEST(RunFormattingExceptions, AFailedInternalCheckCanStillAbandonTheOperation)
{
    bool bDeleted = false;
    bool bOk = true;
    CString strText = _T("Writing.");
    // Stays null if nothing is thrown, which the assertion after the catch turns into a failure
    // before the pointer is used.
    CInternalErrorException* pCaught = nullptr;
    try {
        RunFormattingExceptions(
            bOk, strText, "src\\core\\Shape", 42, [&] { throw new CTrackedInternalError(bDeleted); },
            InternalErrors::Rethrow);
    } catch (CInternalErrorException* e) {
        pCaught = e;
    }
    ASSERT_NE(pCaught, nullptr);
    EXPECT_FALSE(bDeleted) << "the exception reaches the outer handler whole";
    EXPECT_EQ(pCaught->m_nLine, 12u);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(strText, _T("Writing."));
    // The test owns the exception now. Its line number has to be read before this call, which
    // destroys the object.
    pCaught->Delete();
    EXPECT_TRUE(bDeleted);
}

TEST(RunFormattingExceptions, ABodyThatReturnsHandsItsResultOn)
{
    struct Row
    {
        bool bBodyResult;
    };
    for (const Row row : {Row{true}, Row{false}}) {
        bool bOk = true;
        CString strText = _T("Copy failed.");
        // A false from the body is handed back without clearing bOk or adding text, unlike a false
        // caused by a throw.
        EXPECT_EQ(RunFormattingExceptions(bOk, strText, "A.cpp", 1, [&] { return row.bBodyResult; }), row.bBodyResult);
        EXPECT_TRUE(bOk) << "the body's own failure leaves the flag to the body";
        EXPECT_EQ(strText, _T("Copy failed."));
    }

    bool bOk = true;
    CString strText;
    int nRuns = 0;
    // A body that returns nothing counts as a success, so the result is true.
    EXPECT_TRUE(RunFormattingExceptions(bOk, strText, "A.cpp", 1, [&] { ++nRuns; }));
    EXPECT_EQ(nRuns, 1);
    EXPECT_TRUE(bOk);
    EXPECT_TRUE(strText.IsEmpty());
}

} // namespace
