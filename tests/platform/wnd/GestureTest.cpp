// Fingers and pens on a window: which mouse messages and gestures they make, and what the
// default processing of a gesture sends on.
#include "WndTestSupport.h"
#include "win/WinTouch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The two signatures differ in bit 0x80 alone. The unsigned literals keep the upper half zero
// where LPARAM has 64 bits, and the comparisons with the recorded extra information depend on
// that.
constexpr LPARAM kPen = static_cast<LPARAM>(0xFF515700u), kFinger = static_cast<LPARAM>(0xFF515780u);

// Records the extra information and gesture of what it gets as well.
class CTouchWnd : public CRecordingWnd
{
public:
    // One recorded message. The point is in client coordinates for moves, buttons and gestures,
    // but in screen coordinates for the wheel, as WM_MOUSEWHEEL carries it. nWheel, dwGesture and
    // dwFlags stay 0 for messages that have no such value.
    struct Seen
    {
        UINT nMsg;
        LPARAM lExtra;
        CPoint point;
        int nWheel;
        DWORD dwGesture;
        DWORD dwFlags;
    };
    // Kept in order of arrival. Tests clear it between steps so that front() is the first message
    // of the step at hand.
    std::vector<Seen> m_input;

    // Leaves out moves and gestures but keeps wheel messages, so comparing the result with a list
    // of button messages also proves that no wheel turned.
    std::vector<UINT> Buttons() const
    {
        std::vector<UINT> messages;
        for (const Seen& seen : m_input)
            if (seen.nMsg != WM_MOUSEMOVE && seen.nMsg != WM_GESTURE)
                messages.push_back(seen.nMsg);
        return messages;
    }
    std::vector<DWORD> Gestures() const
    {
        std::vector<DWORD> gestures;
        for (const Seen& seen : m_input)
            if (seen.nMsg == WM_GESTURE)
                gestures.push_back(seen.dwGesture);
        return gestures;
    }

protected:
    // Records a message before passing it to the base class. What the default processing makes of
    // a gesture, such as wheel or button messages, therefore stands behind that gesture in
    // m_input.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if ((message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) || message == WM_GESTURE) {
            // The extra information belongs to the message being handled, so it is read here and
            // not later by the test. For WM_GESTURE lParam is a handle, and the point taken from
            // it is replaced below.
            Seen seen{message, GetMessageExtraInfo(), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), 0, 0, 0};
            if (message == WM_MOUSEWHEEL)
                seen.nWheel = GET_WHEEL_DELTA_WPARAM(wParam);
            if (message == WM_GESTURE) {
                GESTUREINFO info{};
                // GetGestureInfo checks the size and fails if it is not set.
                info.cbSize = sizeof(info);
                EXPECT_TRUE(GetGestureInfo(reinterpret_cast<HGESTUREINFO>(lParam), &info));
                EXPECT_EQ(info.dwID, wParam);
                seen.dwGesture = info.dwID;
                seen.dwFlags = info.dwFlags;
                // A gesture's location is in screen coordinates, so it is converted to compare
                // with the client points the tests use.
                seen.point = CPoint(info.ptsLocation.x, info.ptsLocation.y);
                ScreenToClient(&seen.point);
                EXPECT_TRUE(CloseGestureInfoHandle(reinterpret_cast<HGESTUREINFO>(lParam)));
            }
            m_input.push_back(seen);
        }
        return CRecordingWnd::WindowProc(message, wParam, lParam);
    }
};

// The state of one finger in one frame. The same nId must be used from its down to its up, as that
// is what ties the frames together.
struct Contact
{
    UINT32 nId;
    CPoint point; // client
    POINTER_FLAGS flags;
};

class GestureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Touch injection must be initialised before the first InjectTouchInput. The 4 is the
        // greatest number of contacts at once; the tests use two.
        ASSERT_TRUE(InitializeTouchInjection(4, TOUCH_FEEDBACK_NONE));
        ASSERT_TRUE(wnd.CreateTopLevel(400, 300));
    }
    void TearDown() override { wnd.DestroyWindow(); }

    // Injects the given contacts as one simultaneous frame, turning client points into the screen
    // pixels that injection takes. A finger that stays down is listed again in every later frame,
    // with kMove even if it rests. The result is false if the injection is refused.
    bool Frame(const std::vector<Contact>& contacts)
    {
        std::vector<POINTER_TOUCH_INFO> infos;
        for (const Contact& contact : contacts) {
            POINTER_TOUCH_INFO info{};
            info.pointerInfo.pointerType = PT_TOUCH;
            info.pointerInfo.pointerId = contact.nId;
            info.pointerInfo.pointerFlags = contact.flags;
            CPoint screen = contact.point;
            wnd.ClientToScreen(&screen);
            info.pointerInfo.ptPixelLocation = screen;
            infos.push_back(info);
        }
        return InjectTouchInput(static_cast<UINT32>(infos.size()), infos.data()) != FALSE;
    }
    // Two fingers put down at a and b, moved in steps to c and d, lifted there.
    void TwoFingers(CPoint a, CPoint b, CPoint c, CPoint d, int nSteps = 8)
    {
        constexpr POINTER_FLAGS kDown = POINTER_FLAG_DOWN | POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT;
        constexpr POINTER_FLAGS kMove = POINTER_FLAG_UPDATE | POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT;
        ASSERT_TRUE(Frame({{0, a, kDown}}));
        // The second finger lands one frame after the first, which is repeated as an update
        // because it is still down.
        ASSERT_TRUE(Frame({{0, a, kMove}, {1, b, kDown}}));
        for (int i = 1; i <= nSteps; ++i) {
            // Multiplying before dividing makes the last step land exactly on the target. Division
            // truncates toward zero, so fingers that part evenly stay symmetric: in the first of 8
            // steps 130 to 110 gives 128 and 170 to 190 gives 172, and the centre remains 150.
            auto step = [&](CPoint from, CPoint to) {
                return CPoint(from.x + (to.x - from.x) * i / nSteps, from.y + (to.y - from.y) * i / nSteps);
            };
            ASSERT_TRUE(Frame({{0, step(a, c), kMove}, {1, step(b, d), kMove}}));
        }
        // Both fingers lift in one frame where the last step left them, so neither is left alone
        // as a single finger and lifting adds no movement.
        ASSERT_TRUE(Frame({{0, c, POINTER_FLAG_UP}, {1, d, POINTER_FLAG_UP}}));
    }
    // Switches the five gestures on or off together. The 0 given to EnablePan asks for neither
    // gutter nor inertia.
    void Configure(bool bEnable)
    {
        CGestureConfig config;
        config.EnableZoom(bEnable);
        config.EnableRotate(bEnable);
        config.EnableTwoFingerTap(bEnable);
        config.EnablePressAndTap(bEnable);
        config.EnablePan(bEnable, 0);
        ASSERT_TRUE(wnd.SetGestureConfig(&config));
    }

    CTouchWnd wnd;
};

// DOWN belongs to a finger's first frame and UPDATE to the later ones while it touches. The
// lifting frame carries POINTER_FLAG_UP alone, without range or contact.
constexpr POINTER_FLAGS kDown = POINTER_FLAG_DOWN | POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT;
constexpr POINTER_FLAGS kMove = POINTER_FLAG_UPDATE | POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT;

TEST_F(GestureTest, BeforeItAsksForGesturesAFingerIsTheMouseWithTheTouchSignature)
{
    ASSERT_TRUE(Frame({{0, CPoint(50, 60), kDown}}));
    ASSERT_TRUE(Frame({{0, CPoint(52, 60), kMove}, {1, CPoint(150, 60), kDown}}));
    ASSERT_TRUE(Frame({{0, CPoint(52, 60), POINTER_FLAG_UP}, {1, CPoint(150, 60), POINTER_FLAG_UP}}));
    // Two fingers went down but one press and release arrive: the second finger makes no mouse
    // messages of its own.
    EXPECT_EQ(wnd.Buttons(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_TRUE(wnd.Gestures().empty());
    ASSERT_FALSE(wnd.m_input.empty());
    EXPECT_EQ(wnd.m_input.front().lExtra, kFinger);
    EXPECT_EQ(wnd.m_input.front().point, CPoint(50, 60));
}

TEST_F(GestureTest, OneFingerIsTheLeftButtonAndItsPressWaitsUntilItIsNoGesture)
{
    Configure(true);
    // A tap: press and release where the finger was, nothing before it lifts.
    ASSERT_TRUE(Frame({{0, CPoint(50, 60), kDown}}));
    // The press is held back because the finger may still become part of a gesture.
    EXPECT_TRUE(wnd.m_input.empty());
    ASSERT_TRUE(Frame({{0, CPoint(51, 60), kMove}}));
    EXPECT_TRUE(wnd.m_input.empty());
    ASSERT_TRUE(Frame({{0, CPoint(51, 60), POINTER_FLAG_UP}}));
    EXPECT_EQ(wnd.Buttons(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    ASSERT_FALSE(wnd.m_input.empty());
    // The move by one pixel still counts as a tap, and the press is reported where the finger came
    // down, at 50 and not 51.
    EXPECT_EQ(wnd.m_input.front().point, CPoint(50, 60));
    EXPECT_EQ(wnd.m_input.front().lExtra, kFinger);
    // A drag: the press where it began once the finger has moved, then the moves.
    wnd.m_input.clear();
    ASSERT_TRUE(Frame({{0, CPoint(100, 100), kDown}}));
    ASSERT_TRUE(Frame({{0, CPoint(130, 100), kMove}}));
    ASSERT_TRUE(Frame({{0, CPoint(160, 110), kMove}}));
    ASSERT_TRUE(Frame({{0, CPoint(160, 110), POINTER_FLAG_UP}}));
    EXPECT_EQ(wnd.Buttons(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // Press, two moves and release make at least four messages. The press comes first although it
    // was sent after the finger had already moved.
    ASSERT_GE(wnd.m_input.size(), 4u);
    EXPECT_EQ(wnd.m_input[0].point, CPoint(100, 100));
    EXPECT_EQ(wnd.m_input[1].nMsg, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(wnd.m_input[1].point, CPoint(130, 100));
    EXPECT_EQ(wnd.m_input.back().point, CPoint(160, 110));
    EXPECT_TRUE(wnd.Gestures().empty());
}

// A doubled distance is four factors of about 1.189, the fourth root of two. Going from 40 to 80
// pixels thus gives four wheel messages of 30, a quarter of the 120 in a full notch, and going
// back gives four of -30.
TEST_F(GestureTest, APinchTurnsTheWheelAboutItsCentreAQuarterNotchForEveryFourthRootOfTwo)
{
    Configure(true);
    const struct
    {
        const char* name;
        CPoint a, b, c, d;
        int nNotch;
    } kCases[] = {
        // 40 pixels apart to 80 and back: four quarter notches each way, about (150, 120).
        {"apart", CPoint(130, 120), CPoint(170, 120), CPoint(110, 120), CPoint(190, 120), 30},
        {"together", CPoint(110, 120), CPoint(190, 120), CPoint(130, 120), CPoint(170, 120), -30},
    };
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        wnd.m_input.clear();
        TwoFingers(test.a, test.b, test.c, test.d);
        std::vector<int> wheel;
        for (const CTouchWnd::Seen& seen : wnd.m_input) {
            if (seen.nMsg == WM_MOUSEWHEEL) {
                wheel.push_back(seen.nWheel);
                // The wheel point was recorded in screen coordinates, unlike the others, so it is
                // converted before the comparison.
                CPoint client = seen.point;
                wnd.ScreenToClient(&client);
                EXPECT_EQ(client, CPoint(150, 120));
            }
        }
        EXPECT_EQ(wheel, std::vector<int>(4, test.nNotch));
        const std::vector<DWORD> gestures = wnd.Gestures();
        // A begin, at least one gesture between and an end. The exact number is left open, since
        // it depends on how the steps are reported.
        ASSERT_GE(gestures.size(), 3u);
        EXPECT_EQ(gestures.front(), static_cast<DWORD>(GID_BEGIN));
        EXPECT_EQ(gestures.back(), static_cast<DWORD>(GID_END));
        EXPECT_EQ(std::count(gestures.begin(), gestures.end(), static_cast<DWORD>(GID_PAN)), 0);
        // No finger became the mouse.
        for (UINT nMsg : wnd.Buttons())
            EXPECT_EQ(nMsg, static_cast<UINT>(WM_MOUSEWHEEL));
    }
}

TEST_F(GestureTest, TwoFingersMovedTogetherAreAMiddleButtonDragOfTheirCentre)
{
    Configure(true);
    // Both fingers move by (60, 50) and stay 40 pixels apart, so there is nothing to zoom. Their
    // centre goes from (120, 100) to (180, 150).
    TwoFingers(CPoint(100, 100), CPoint(140, 100), CPoint(160, 150), CPoint(200, 150));
    EXPECT_EQ(wnd.Buttons(), (std::vector<UINT>{WM_MBUTTONDOWN, WM_MBUTTONUP}));
    std::vector<CPoint> moves;
    for (const CTouchWnd::Seen& seen : wnd.m_input)
        if (seen.nMsg == WM_MOUSEMOVE)
            moves.push_back(seen.point);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(wnd.m_input.front().dwGesture, static_cast<DWORD>(GID_BEGIN));
    EXPECT_EQ(moves.back(), CPoint(180, 150));
    for (const CTouchWnd::Seen& seen : wnd.m_input) {
        if (seen.nMsg == WM_MBUTTONDOWN) {
            // The press stands where the centre was at the start, so the drag covers the whole way
            // of the fingers.
            EXPECT_EQ(seen.point, CPoint(120, 100));
        }
    }
}

TEST_F(GestureTest, ASecondFingerTappedBesideAHeldOneIsARightClickAtTheHeldOne)
{
    Configure(true);
    ASSERT_TRUE(Frame({{0, CPoint(80, 90), kDown}}));
    ASSERT_TRUE(Frame({{0, CPoint(80, 90), kMove}, {1, CPoint(120, 90), kDown}}));
    ASSERT_TRUE(Frame({{0, CPoint(80, 90), kMove}, {1, CPoint(120, 90), POINTER_FLAG_UP}}));
    ASSERT_TRUE(Frame({{0, CPoint(80, 90), POINTER_FLAG_UP}}));
    EXPECT_EQ(wnd.Buttons(), (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
    // The held finger turns into neither a left press nor a drag. The one gesture between begin
    // and end is the press and tap.
    EXPECT_EQ(wnd.Gestures(), (std::vector<DWORD>{GID_BEGIN, GID_PRESSANDTAP, GID_END}));
    for (const CTouchWnd::Seen& seen : wnd.m_input) {
        if (seen.nMsg == WM_RBUTTONDOWN || seen.nMsg == WM_RBUTTONUP) {
            // The click belongs to the held finger at 80, not to the tapping one at 120 or to the
            // middle between them.
            EXPECT_EQ(seen.point, CPoint(80, 90));
        }
    }
}

TEST_F(GestureTest, WithoutGesturesTheSecondFingerIsNotHeardAndTheFirstDrags)
{
    Configure(false);
    // The fingers part from 40 to 120 pixels, which would be a zoom if gestures were on. Here the
    // first finger alone is followed, to (60, 100).
    TwoFingers(CPoint(100, 100), CPoint(140, 100), CPoint(60, 100), CPoint(180, 100));
    EXPECT_EQ(wnd.Buttons(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_TRUE(wnd.Gestures().empty());
    EXPECT_EQ(wnd.m_input.back().point, CPoint(60, 100));
}

TEST_F(GestureTest, APensInputCarriesThePenSignatureAndAMouseNone)
{
    const struct
    {
        LPARAM lExtra;
        CPoint point;
    } kCases[] = {{kPen, CPoint(30, 30)}, {0, CPoint(130, 30)}};
    for (const auto& test : kCases) {
        // The button events below carry no position and act where the pointer is, so it is moved
        // first. Clearing afterwards drops the moves this made and leaves the press as the first
        // message.
        MouseMoveTo(&wnd, test.point);
        wnd.m_input.clear();
        INPUT inputs[2]{};
        for (INPUT& input : inputs) {
            input.type = INPUT_MOUSE;
            input.mi.dwExtraInfo = static_cast<ULONG_PTR>(test.lExtra);
        }
        inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        ASSERT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
        ASSERT_EQ(wnd.Buttons(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
        EXPECT_EQ(wnd.m_input.front().lExtra, test.lExtra);
    }
}

TEST_F(GestureTest, TheConfigurationKeepsWhatWasAskedPerGesture)
{
    CGestureConfig config;
    // The window system's defaults.
    EXPECT_TRUE(config.IsZoomEnabled());
    EXPECT_FALSE(config.IsRotateEnabled());
    EXPECT_TRUE(config.IsPanVerticalEnabled());
    EXPECT_FALSE(config.IsPanHorizontalEnabled());
    config.EnablePan(TRUE, 0);
    config.EnableZoom(FALSE);
    EXPECT_TRUE(config.IsPanAllEnabled());
    EXPECT_FALSE(config.IsPanWithGutterEnabled());
    EXPECT_FALSE(config.IsPanWithInertiaEnabled());
    ASSERT_TRUE(wnd.SetGestureConfig(&config));
    CGestureConfig read;
    // Set to the opposite of what the window holds, so that the FALSE below can come only from
    // GetGestureConfig and not from the value the object had before.
    read.EnableZoom(TRUE);
    ASSERT_TRUE(wnd.GetGestureConfig(&read));
    EXPECT_FALSE(read.IsZoomEnabled());
    EXPECT_TRUE(read.IsPanAllEnabled());
    EXPECT_FALSE(read.IsPanWithGutterEnabled());
    // No gesture has the id 99, so there is no entry to change.
    EXPECT_FALSE(config.Modify(99));
    // A handle outside its message reads nothing.
    GESTUREINFO info{};
    info.cbSize = sizeof(info);
    // The address of a local structure stands in for a handle that no message has delivered.
    EXPECT_FALSE(GetGestureInfo(reinterpret_cast<HGESTUREINFO>(&info), &info));
}

} // namespace
