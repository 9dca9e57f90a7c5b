/*
 * Checks what an owner-drawn button still tells the dialog manager about being a default, push or
 * radio button. Owner drawing occupies the type bits of the window style, so the original type and
 * the default state have to be answered separately. Each test makes the button with one type, then
 * compares its own answers, its style and its reply to WM_GETDLGCODE.
 */
#include "controls/OddButton.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// An owner-drawn button draws itself; this one draws nothing.
class CDrawnButton : public COddButton
{
protected:
    void DrawItem(LPDRAWITEMSTRUCT) override {}
};

class OddButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        ASSERT_TRUE(parent.Make());
    }
    void Make(DWORD dwType)
    {
        ASSERT_TRUE(TakeOver(button, _T("Button"), _T("Go"), dwType | WS_TABSTOP, CRect(10, 10, 90, 40), &parent, 1));
    }

    // Declared before the button, so the button is destroyed first.
    CFieldsParent parent;
    CDrawnButton button;
};

TEST_F(OddButton, ADefaultButtonStaysTheDefaultWhenOwnerDrawn)
{
    Make(BS_DEFPUSHBUTTON);
    EXPECT_TRUE(button.IsDefault());
    EXPECT_EQ(button.GetButtonType(), static_cast<UINT>(BS_PUSHBUTTON));
    // The type bits hold one value at a time: BS_OWNERDRAW (11) has displaced BS_DEFPUSHBUTTON
    // (1), so the style alone no longer tells a default button.
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_TRUE(button.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON);

    // The dialog manager moves the default away with BM_SETSTYLE; the button stays drawn.
    button.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_FALSE(button.IsDefault());
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_TRUE(button.SendMessage(WM_GETDLGCODE) & DLGC_UNDEFPUSHBUTTON);
    button.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_TRUE(button.IsDefault());
}

TEST_F(OddButton, AButtonThatMayNotBeDefaultGivesItUpAndClaimsNoPushCode)
{
    Make(BS_DEFPUSHBUTTON);
    button.SetCanBeDefault(FALSE);
    EXPECT_FALSE(button.IsDefault());
    const LRESULT nCode = button.SendMessage(WM_GETDLGCODE);
    // Neither push code may be set: even the "not default" one would mark it as a button that can
    // become the default.
    EXPECT_FALSE(nCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

TEST_F(OddButton, RadioButtonTypesAnswerAsRadioButtons)
{
    Make(BS_AUTORADIOBUTTON);
    EXPECT_EQ(button.GetButtonType(), static_cast<UINT>(BS_AUTORADIOBUTTON));
    EXPECT_TRUE(button.SendMessage(WM_GETDLGCODE) & DLGC_RADIOBUTTON);
    EXPECT_FALSE(button.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON);
}

} // namespace
