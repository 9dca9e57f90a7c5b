/*
 * Checks how dialog fields are converted, range-checked and refused. One modeless dialog lives for
 * the length of a test, so UpdateData can be called directly and no script is needed. Save selects
 * a field through m_nField, puts text in the edit of the same id and runs the exchange; a refusal
 * makes UpdateData return FALSE and leaves one recorded box with the help page pending at that
 * time. The decimal symbol is global state, so the fixture puts it back after each test.
 */
#include "controls/DlgDataExchange.h"
#include "controls/dialogs/DialogsTestSupport.h"
#include "geodesy/Units.h"
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

enum : int
{
    kTemplate = 61210,
    kName = 1045, // "An Error Occurred" stands for any dialog name
    kIdInt = 1101,
    kIdUInt = 1102,
    kIdByte = 1103,
    kIdReal = 1104,
    kIdText = 1105,
    kIdInt64 = 1106,
};

const res::DialogControl kControls[] = {
    {u"Edit", u"", kIdInt, 7, 7, 80, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kIdUInt, 7, 25, 80, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kIdByte, 7, 43, 80, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kIdReal, 7, 61, 80, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kIdText, 7, 79, 80, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kIdInt64, 7, 97, 80, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Button", u"OK", IDOK, 100, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
};

const res::DialogTemplate kTemplates[] = {
    {kTemplate, u"Values", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, u"Segoe UI", 9, 0, 0, 160, 120, kControls,
     std::size(kControls)},
};

// Exchanges one field at a time, so that a case shows what its own routine did.
class CValuesDialog : public CDialog
{
public:
    // 0 matches no field, so the first exchange, made while the dialog is created, moves nothing.
    int m_nField = 0;
    // 5 marks a variable that was left alone: it lies within 1..10, and no table below types it.
    int m_int = 5;
    UINT m_uint = 5;
    BYTE m_byte = 5;
    double m_real = 5;
    CString m_text = _T("old");
    int64_t m_int64 = 5;
    int m_nMaxChars = 4;
    int m_nMin = 1;
    int m_nMax = 10;
    double m_dMin = 0;
    double m_dMax = 59.5;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        switch (m_nField) {
        case kIdInt:
            DDX_DlgTextInt(kName, pDX, kIdInt, m_int);
            DDV_DlgMinMaxInt(kName, pDX, m_int, m_nMin, m_nMax);
            break;
        case kIdUInt:
            DDX_DlgTextUInt(kName, pDX, kIdUInt, m_uint);
            break;
        case kIdByte:
            DDX_DlgTextByte(kName, pDX, kIdByte, m_byte);
            break;
        case kIdReal:
            DDX_DlgTextDouble(kName, pDX, kIdReal, m_real);
            DDV_DlgMinMaxDouble(kName, pDX, m_real, m_dMin, m_dMax);
            break;
        case kIdText:
            DDX_DlgTextString(kName, pDX, kIdText, m_text);
            DDV_DlgMaxChars(kName, pDX, m_text, m_nMaxChars);
            break;
        case kIdInt64:
            DDX_DlgTextInt64(kName, pDX, kIdInt64, m_int64);
            break;
        }
    }
};

class DlgDataExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DialogsTestApps();
        res::AddDialogTemplates(kTemplates, std::size(kTemplates));
        ASSERT_TRUE(m_dlg.Create(kTemplate));
        m_previousSymbol = GetDecimalSymbol();
    }
    void TearDown() override
    {
        SetDecimalSymbol(m_previousSymbol);
        m_dlg.DestroyWindow();
    }

    // Types the text into the field and saves; the result of UpdateData.
    BOOL Save(int nField, const CString& text)
    {
        m_dlg.m_nField = nField;
        SetControlText(m_dlg, nField, text);
        // Cleared after the text is set and before the exchange, so the list holds only the boxes
        // of this save.
        DialogsShownBoxes().clear();
        return m_dlg.UpdateData(TRUE);
    }

    CValuesDialog m_dlg;
    CString m_previousSymbol;
};

struct WholeCase
{
    int field;
    const char16_t* typed;
    bool accepted;
    int64_t stored; // the variable afterwards (5 when it was left alone)
};

TEST_F(DlgDataExchangeTest, ReadsWholeNumbersAndRefusesWhatIsNone)
{
    // 4294967296 is 2^32, one more than a UINT holds, and 256 is one more than a BYTE holds; both
    // are refused and not wrapped to 0. Empty text or a lone minus reads as 0; the int field
    // refuses that 0 only because its range starts at 1.
    const WholeCase cases[] = {
        {kIdInt, u"7", true, 7},
        {kIdInt, u"-3", false, 5}, // a valid number, but below the range 1..10
        {kIdInt, u"", false, 5},   // 0, below the range
        {kIdInt, u"12-3", false, 5},
        {kIdInt, u"1.0", false, 5},
        {kIdInt, u"1,000", false, 5},
        {kIdInt, u"abc", false, 5},
        {kIdInt64, u"-12", true, -12},
        {kIdInt64, u"-", true, 0},
        {kIdInt64, u"", true, 0},
        {kIdInt64, u"9000000000", true, 9000000000LL},
        {kIdUInt, u"4000000000", true, 4000000000LL},
        {kIdUInt, u"-1", false, 5}, // never the largest unsigned value
        {kIdUInt, u"-", true, 0},
        {kIdUInt, u"4294967296", false, 5},
        {kIdByte, u"255", true, 255},
        {kIdByte, u"256", false, 5},
        {kIdByte, u"-1", false, 5},
    };
    for (const WholeCase& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(CString(c.typed)));
        m_dlg.m_int = 5;
        m_dlg.m_uint = 5;
        m_dlg.m_byte = 5;
        m_dlg.m_int64 = 5;
        EXPECT_EQ(Save(c.field, c.typed), c.accepted ? TRUE : FALSE);
        const int64_t stored = c.field == kIdInt    ? m_dlg.m_int
                               : c.field == kIdUInt ? int64_t(m_dlg.m_uint)
                               : c.field == kIdByte ? m_dlg.m_byte
                                                    : m_dlg.m_int64;
        // A refused int is not compared: the range check comes after the store, so for -3 the
        // variable already holds -3.
        if (c.field != kIdInt || c.accepted) {
            EXPECT_EQ(stored, c.stored);
        }
        EXPECT_EQ(DialogsShownBoxes().size(), c.accepted ? 0u : 1u);
    }
}

TEST_F(DlgDataExchangeTest, NamesTheTypedTextAndTheCheckInTheHelpQuery)
{
    ASSERT_FALSE(Save(kIdInt, u"12-3"));
    ASSERT_EQ(DialogsShownBoxes().size(), 1u);
    // Refers into the list that Save empties, so box must not be used after the next Save.
    const ShownBox& box = DialogsShownBoxes()[0];
    EXPECT_EQ(box.text, CString(u"Please enter an integer. 12-3 is not valid input."));
    EXPECT_EQ(box.type, UINT(MB_ICONWARNING | MB_HELP));
    EXPECT_EQ(box.pendingHelp,
              CString(u"err-validation.asp?kind=text&dlg=An%20Error%20Occurred&message=Please%20enter%20an%20"
                      u"integer.%2012-3%20is%20not%20valid%20input.&id=1101&value=12-3"));
    EXPECT_TRUE(DlgGetPendingHelpPage().IsEmpty());

    // 11 is a valid integer but above 10, so the range check refuses it and the query says minmax
    // in place of text.
    ASSERT_FALSE(Save(kIdInt, u"11"));
    EXPECT_EQ(DialogsShownBoxes()[0].text, CString(u"Enter a number between 1 and 10."));
    EXPECT_NE(DialogsShownBoxes()[0].pendingHelp.Find(u"kind=minmax"), -1);
    EXPECT_NE(DialogsShownBoxes()[0].pendingHelp.Find(u"&value=11"), -1);
}

TEST_F(DlgDataExchangeTest, RangeEndsPass)
{
    for (const char16_t* typed : {u"1", u"10"})
        EXPECT_TRUE(Save(kIdInt, typed));
    for (const char16_t* typed : {u"0", u"59.5"})
        EXPECT_TRUE(Save(kIdReal, typed));
    // 59.6 is just above the upper end of 59.5. Two decimals are enough here, as they already tell
    // 59.50 from 59.60.
    EXPECT_FALSE(Save(kIdReal, u"59.6"));
    EXPECT_EQ(DialogsShownBoxes()[0].text, CString(u"Enter a number between 0.00 and 59.50."));
}

TEST_F(DlgDataExchangeTest, TheBoundsOfARefusalAreShownWithTheDigitsThatTellThemFromTheValue)
{
    // Two decimals would show both 59.9994 and 59.9996 as 60.00. With three the bound is 59.999
    // and the value 60.000, so three are used. In the first case the two part only at seven
    // decimals: 59.9999999 against 60.0000000.
    const struct
    {
        double dMax;
        const char16_t* typed;
        const char16_t* message;
    } cases[] = {
        {59.9999999, u"59.99999999", u"Enter a number between 0.0000000 and 59.9999999."},
        {59.9994, u"59.9996", u"Enter a number between 0.000 and 59.999."},
        {59.5, u"59.6", u"Enter a number between 0.00 and 59.50."},
    };
    for (const auto& c : cases) {
        m_dlg.m_dMax = c.dMax;
        EXPECT_FALSE(Save(kIdReal, c.typed)) << AfxStringToUtf8(CString(c.typed));
        ASSERT_EQ(DialogsShownBoxes().size(), 1u);
        EXPECT_EQ(AfxStringToUtf8(DialogsShownBoxes()[0].text), AfxStringToUtf8(CString(c.message)));
    }
}

struct RealCase
{
    const char16_t* typed;
    bool accepted;
    double stored;
};

TEST_F(DlgDataExchangeTest, ReadsFractionsWithPointOrComma)
{
    // The comma is the user's symbol here, yet a point is read as well. 1.234,5 holds both and is
    // refused, so neither works as a thousands separator. The space and tab around 2.25 are
    // ignored.
    const RealCase cases[] = {
        {u"", true, 0},           {u"-", true, 0},        {u".", true, 0},     {u",", true, 0},
        {u"-,", true, 0},         {u"-.", true, 0},       {u"1,5", true, 1.5}, {u"1.5", true, 1.5},
        {u" 2.25\t", true, 2.25}, {u"1.234,5", false, 5}, {u"1.5x", false, 5}, {u"x", false, 5},
    };
    SetDecimalSymbol(_T(","));
    for (const RealCase& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(CString(c.typed)));
        m_dlg.m_real = 5;
        EXPECT_EQ(Save(kIdReal, c.typed), c.accepted ? TRUE : FALSE);
        // A failed conversion, unlike a failed range check, comes before the store, so m_real is
        // still 5.
        EXPECT_DOUBLE_EQ(m_dlg.m_real, c.stored);
    }
    // Save empties the list each time, so this is the box of the last row, x.
    EXPECT_EQ(DialogsShownBoxes()[0].text, CString(u"Please enter a number. x is not valid input."));
}

TEST_F(DlgDataExchangeTest, ShowsFractionsWithTheUsersSeparator)
{
    SetDecimalSymbol(_T(","));
    m_dlg.m_nField = kIdReal;
    m_dlg.m_real = 1.5;
    m_dlg.UpdateData(FALSE);
    EXPECT_EQ(ControlText(m_dlg, kIdReal), CString(u"1,5"));
    EXPECT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_DOUBLE_EQ(m_dlg.m_real, 1.5);

    SetDecimalSymbol(_T("."));
    m_dlg.m_real = 0.1;
    m_dlg.UpdateData(FALSE);
    // 0.1 has no exact binary form; the field must show the short text and not the digits of the
    // stored value.
    EXPECT_EQ(ControlText(m_dlg, kIdReal), CString(u"0.1"));
}

TEST_F(DlgDataExchangeTest, LimitsTextAndRefusesALongerOne)
{
    m_dlg.m_nField = kIdText;
    m_dlg.m_text = _T("abc");
    // Filling the field also sets the edit's limit to m_nMaxChars, which is read back below as 4.
    m_dlg.UpdateData(FALSE);
    EXPECT_EQ(ControlText(m_dlg, kIdText), CString(u"abc"));
    EXPECT_EQ(m_dlg.GetDlgItem(kIdText)->SendMessage(EM_GETLIMITTEXT), LRESULT(4));

    EXPECT_TRUE(Save(kIdText, u"abcd"));
    EXPECT_EQ(m_dlg.m_text, CString(u"abcd"));

    // The edit's limit holds back typing but not SetWindowText, so these seven characters get in
    // and the check on saving has to refuse them.
    EXPECT_FALSE(Save(kIdText, u"a b&cde"));
    ASSERT_EQ(DialogsShownBoxes().size(), 1u);
    EXPECT_EQ(DialogsShownBoxes()[0].text, CString(u"Enter no more than 4 characters."));
    EXPECT_NE(DialogsShownBoxes()[0].pendingHelp.Find(u"kind=maxchars"), -1);
    EXPECT_NE(DialogsShownBoxes()[0].pendingHelp.Find(u"&value=a%20b%26cde"), -1);
}

} // namespace
