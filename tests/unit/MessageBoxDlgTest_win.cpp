// The picture message box as a real modal window over the application's main window: each face's three
// pictures, its size and place, the ways it closes, what its buttons show under the mouse and held down,
// read back against the pictures, and a hundred boxes that leave nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "framework/Application.h"
#include "skin/MessageBoxDlg.h"
#include "skin/SkinResources.h"
#include "tests/support/WidgetHost.h"
#include "tests/unit/SkinTestResources.h"

namespace {

// The pictures are resources linked into the test program itself. A null name gives the handle of
// the running executable without adding a reference, so nothing has to be freed.
HMODULE Module() { return GetModuleHandleW(nullptr); }

// The name only labels failures, since a face by itself is just three picture ids.
struct NamedFace {
    const char* name;
    MessageFace face;
};
// The tests walk this array by index modulo its size, so a face added here joins the rotation and
// the pairwise comparison without further changes.
const NamedFace faces[] = {
    {"write succeeded", MessageFace::writeSucceeded},
    {"several receivers", MessageFace::severalReceivers},
    {"multi write unsupported", MessageFace::multiWriteUnsupported},
    {"no model chosen", MessageFace::noModelChosen},
    {"model unsupported", MessageFace::modelUnsupported},
    {"write failed", MessageFace::writeFailed},
};

constexpr int faceWidth = 280, faceHeight = 145;

// Pixels where two pictures differ, inside the rectangle or outside it.
int Differing(const SkinPicture& a, const SkinPicture& b, const RECT& area, bool inside) {
    // Both pictures are read over the full 280 x 145, whatever size they report, so a caller has
    // to pass pictures of a face's size.
    int count = 0;
    for (int y = 0; y < faceHeight; ++y)
        for (int x = 0; x < faceWidth; ++x) {
            const POINT at{x, y};
            // PtInRect leaves out the right and bottom edges, and an empty rectangle holds no
            // point at all. With `inside` false, an empty rectangle therefore compares the whole
            // picture.
            if ((PtInRect(&area, at) != FALSE) == inside && PixelOf(a, x, y) != PixelOf(b, x, y)) ++count;
        }
    return count;
}

// Gives each test an open host window registered as the application's main window, which is where
// the box finds its owner. Tests either run the box through RunModal or create it modeless and
// send it messages directly.
class MessageBoxes : public GdiplusTest {
protected:
    void SetUp() override {
        GdiplusTest::SetUp();
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(host.open());
        application.SetMainWindow(&host);
    }
    void TearDown() override {
        // The host is declared after the application and is destroyed before it, so the pointer is
        // withdrawn here, while the window object still exists.
        application.SetMainWindow(nullptr);
        PumpMessages();
    }

    // Runs the box modally; `act` runs inside its loop, once the box is up. A box still open after what
    // `act` posted has been handled is ended with -2, so a close that fails shows as a result, not a hang.
    INT_PTR RunModal(CMessageBoxDlg& box, const std::function<void()>& act) {
        // Three steps run in turn through the message queue. The first calls `act`, whose posted
        // messages are then queued ahead of the second step. The second only posts the third,
        // which leaves room for whatever those messages posted in their turn, such as a close
        // following a button release. Only then is a box that is still open ended.
        host.step = [&] {
            act();
            host.step = [&] {
                host.step = [&] {
                    // A box that closed as it should has no handle any more, so this step then
                    // does nothing and the real result stands.
                    if (box.Handle()) box.EndDialog(-2);
                };
                PostMessageW(host.Handle(), HostDialog::WM_HOST_STEP, 0, 0);
            };
            PostMessageW(host.Handle(), HostDialog::WM_HOST_STEP, 0, 0);
        };
        // Posted before DoModal because that call returns only once the box has closed. The
        // message waits in the thread's queue until the modal loop picks it up.
        PostMessageW(host.Handle(), HostDialog::WM_HOST_STEP, 0, 0);
        const INT_PTR result = box.DoModal();
        // The steps refer to `act` and `box` by reference, so they are dropped before the pump
        // handles any step message left in the queue.
        host.step = nullptr;
        PumpMessages();
        host.notes.clear();
        return result;
    }

    // Press and release are posted, not sent, so this returns before the button reacts and the
    // modal loop handles both after `act` is done. The point is in the button's own client
    // coordinates.
    static void Click(HWND button) {
        PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }

    Application application;
    HostDialog host{486, 360};
};

TEST_F(MessageBoxes, EachFaceIsOneMessageInThreeButtonStates) {
    const RECT buttons[] = {CMessageBoxDlg::closeButtonRect, CMessageBoxDlg::okButtonRect};
    // The union is one rectangle around both buttons, so it also takes in whatever lies between
    // them. The comparison outside it covers the rest of the face.
    RECT both{};
    UnionRect(&both, &buttons[0], &buttons[1]);
    for (const NamedFace& named : faces) {
        SCOPED_TRACE(named.name);
        const SkinPicturePtr face = LoadPngResource(Module(), named.face.faceImageId);
        const SkinPicturePtr hover = LoadPngResource(Module(), named.face.hoverImageId);
        const SkinPicturePtr pressed = LoadPngResource(Module(), named.face.pressedImageId);
        // Fatal, because the comparisons below dereference all three.
        ASSERT_TRUE(face && hover && pressed);
        for (const SkinPicture* picture : {face.get(), hover.get(), pressed.get()}) {
            EXPECT_EQ(picture->Width(), faceWidth);
            EXPECT_EQ(picture->Height(), faceHeight);
        }
        // The same message around the buttons; inside each button, three different looks.
        EXPECT_EQ(Differing(*face, *hover, both, false), 0);
        EXPECT_EQ(Differing(*face, *pressed, both, false), 0);
        // Hover and pressed are also compared with each other, since both could differ from the
        // face and still be the same picture.
        for (const RECT& button : buttons) {
            EXPECT_GT(Differing(*face, *hover, button, true), 0);
            EXPECT_GT(Differing(*face, *pressed, button, true), 0);
            EXPECT_GT(Differing(*hover, *pressed, button, true), 0);
        }
    }
    // Six different messages.
    for (size_t i = 0; i < std::size(faces); ++i)
        for (size_t j = i + 1; j < std::size(faces); ++j) {
            // Starting at i + 1 takes each pair once, which makes 15 comparisons for six faces.
            const SkinPicturePtr a = LoadPngResource(Module(), faces[i].face.faceImageId);
            const SkinPicturePtr b = LoadPngResource(Module(), faces[j].face.faceImageId);
            EXPECT_GT(Differing(*a, *b, RECT{}, false), 0) << faces[i].name << " and " << faces[j].name;
        }
}

TEST_F(MessageBoxes, ClosesOnEitherButtonEscapeAndEnter) {
    // Worked out from the same screen metrics on the machine running the test, so the expected
    // corner follows its resolution.
    const FacePosition corner = MessageFacePosition(GetSystemMetrics(SM_CXFULLSCREEN),
                                                    GetSystemMetrics(SM_CYFULLSCREEN), faceWidth, faceHeight);
    enum class Way { CloseButton, OkButton, Escape, Enter };
    struct Case {
        const char* way;
        Way how;
        INT_PTR result;
    };
    // Both buttons and Escape end with IDCANCEL, and Enter alone gives IDOK. A caller therefore
    // can't tell a click on OK from a dismissal by the result.
    const Case cases[] = {
        {"close button", Way::CloseButton, IDCANCEL},
        {"OK button", Way::OkButton, IDCANCEL},
        {"Escape", Way::Escape, IDCANCEL},
        {"Enter", Way::Enter, IDOK},
    };
    int faceIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        CMessageBoxDlg box;
        box.SetFace(faces[faceIndex++ % std::size(faces)].face);
        // These are recorded while the box is up and checked after the loop, because by then the
        // window is gone and the owner is enabled again.
        bool ownerDisabled = false, ownedByMainWindow = false;
        RECT placed{};
        const INT_PTR result = RunModal(box, [&] {
            ownerDisabled = !IsWindowEnabled(host.Handle());
            ownedByMainWindow = GetWindow(box.Handle(), GW_OWNER) == host.Handle();
            GetWindowRect(box.Handle(), &placed);
            switch (c.how) {
                case Way::CloseButton: Click(box.CloseButtonHandle()); break;
                case Way::OkButton: Click(box.OkButtonHandle()); break;
                case Way::Escape: PostMessageW(box.Handle(), WM_KEYDOWN, VK_ESCAPE, 0); break;
                case Way::Enter: PostMessageW(box.Handle(), WM_KEYDOWN, VK_RETURN, 0); break;
            }
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(box.Handle(), nullptr);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(ownedByMainWindow);
        EXPECT_TRUE(IsWindowEnabled(host.Handle()));
        // As large as its face, centred in the full-screen client area.
        EXPECT_EQ(placed.left, corner.x);
        EXPECT_EQ(placed.top, corner.y);
        EXPECT_EQ(placed.right - placed.left, faceWidth);
        EXPECT_EQ(placed.bottom - placed.top, faceHeight);
    }
}

TEST_F(MessageBoxes, ShowsItsFaceAndItsButtonsHoverAndPressedPictures) {
    enum class State { AtRest, Hovered, HeldDown };
    for (const NamedFace& named : faces) {
        SCOPED_TRACE(named.name);
        CMessageBoxDlg box;
        box.SetFace(named.face);
        // Modeless, so the test keeps control and can print the window between the messages it
        // sends.
        ASSERT_TRUE(box.Create(host.Handle()));
        SetActiveWindow(box.Handle());
        const SkinPicturePtr face = LoadPngResource(Module(), named.face.faceImageId);
        const SkinPicturePtr hover = LoadPngResource(Module(), named.face.hoverImageId);
        const SkinPicturePtr pressed = LoadPngResource(Module(), named.face.pressedImageId);
        ASSERT_TRUE(face && hover && pressed);

        // The window: the face, whole.
        PixelCanvas window(faceWidth, faceHeight, 0xFF00FF);
        // The canvas starts filled with a loud colour, so that a pixel the box leaves unpainted
        // shows up as a difference.
        PrintClient(box.Handle(), window);
        EXPECT_EQ(DifferingFrom(window, 0, 0, face.get()), 0);

        struct Button {
            const char* name;
            HWND window;
            RECT rect;
        };
        const Button buttons[] = {{"close", box.CloseButtonHandle(), CMessageBoxDlg::closeButtonRect},
                                  {"OK", box.OkButtonHandle(), CMessageBoxDlg::okButtonRect}};
        for (const Button& button : buttons) {
            SCOPED_TRACE(button.name);
            const int width = button.rect.right - button.rect.left, height = button.rect.bottom - button.rect.top;
            const struct {
                State state;
                const SkinPicture* picture;
            } looks[] = {{State::AtRest, face.get()}, {State::Hovered, hover.get()}, {State::HeldDown, pressed.get()}};
            // The order matters: the button is never reset between looks, so the untouched state
            // comes first, then the mouse arrives, then the button goes down under it.
            for (const auto& look : looks) {
                if (look.state == State::Hovered) SendMessageW(button.window, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
                if (look.state == State::HeldDown) {
                    SendMessageW(button.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
                }
                // A button shows the piece of the whole picture that lies under its own rectangle.
                const SkinPicturePtr expected =
                    CropImage(look.picture, button.rect.left, button.rect.top, width, height);
                PixelCanvas canvas(width, height, 0xFF00FF);
                PrintClient(button.window, canvas);
                EXPECT_EQ(DifferingFrom(canvas, 0, 0, expected.get()), 0) << static_cast<int>(look.state);
            }
            // Let go outside: no click, the box stays.
            SendMessageW(button.window, WM_LBUTTONUP, 0, MAKELPARAM(500, 500));
            SendMessageW(button.window, WM_MOUSEMOVE, 0, MAKELPARAM(500, 500));
            // Drops any mouse capture left from the press, so the next button starts without it.
            ReleaseCapture();
        }
        // A close that the release had posted would be carried out here, before the window is
        // looked for.
        PumpMessages();
        EXPECT_TRUE(IsWindow(box.Handle()));
    }
}

TEST_F(MessageBoxes, WithoutAFacePictureKeepsTheTemplatesSizeAndStillCloses) {
    CMessageBoxDlg box;
    box.SetFace({IDP_TEST_MISSING, IDP_TEST_MISSING, IDP_TEST_MISSING});
    RECT placed{};
    // Taken inside the loop, while the button still exists.
    HWND okButton = nullptr;
    const INT_PTR result = RunModal(box, [&] {
        GetWindowRect(box.Handle(), &placed);
        okButton = box.OkButtonHandle();
        PostMessageW(box.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The template's nominal size, in pixels, centred the same way.
    const int width = placed.right - placed.left, height = placed.bottom - placed.top;
    // Strictly larger than a face, so the size can only have come from the template.
    EXPECT_GT(width, faceWidth);
    EXPECT_GT(height, faceHeight);
    const FacePosition corner =
        MessageFacePosition(GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN), width, height);
    EXPECT_EQ(placed.left, corner.x);
    EXPECT_EQ(placed.top, corner.y);
    // The buttons are there, without looks.
    EXPECT_NE(okButton, nullptr);
}

TEST_F(MessageBoxes, AHundredBoxesLeaveNothingBehind) {
    const auto showOne = [&](int i) {
        CMessageBoxDlg box;
        box.SetFace(faces[i % std::size(faces)].face);
        RunModal(box, [&] {
            // Under the mouse for a moment, then closed.
            SendMessageW(box.OkButtonHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
            // Paints at once, so the hover picture is really drawn before Escape closes the box.
            UpdateWindow(box.OkButtonHandle());
            PostMessageW(box.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
        });
    };
    // Two rounds over the six faces first, so that anything created once and then kept is already
    // part of the baseline.
    for (int i = 0; i < 12; ++i) showOne(i);

    const LeakBaseline baseline;
    // The 256 KB allowed below come to about 2.6 KB for each of the hundred boxes.
    for (int i = 0; i < 100; ++i) showOne(i);
    // Three pictures and eight crops are about 400 KB a box: a hundred kept would be 40 MB, and a few
    // kilobytes a box left behind by the windows would show too.
    baseline.expectNothingLeft(256 * 1024);
}

}  // namespace
