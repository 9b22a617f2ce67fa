// The form run time in process: Form1's window as the run time creates it
// (without running Load), and the run time's own operations.

#include <windows.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "launcher.h"

namespace {

class Form1Window : public testing::Test {
protected:
    static void SetUpTestSuite() { window = CreateFormWindow(&kForm1); }
    static HWND window;
};
HWND Form1Window::window;

TEST_F(Form1Window, IsCreatedHidden)
{
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(Form1Window, HasItsCaption)
{
    wchar_t caption[64];
    GetWindowTextW(window, caption, 64);
    EXPECT_EQ(std::wstring(caption), L"Orvalon");
}

// Border style 3: a fixed dialog frame with a caption and a system menu,
// no sizing frame, no maximise or minimise button.
TEST_F(Form1Window, HasAFixedDialogFrameWithoutButtons)
{
    LONG style = GetWindowLongW(window, GWL_STYLE);
    LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
}

// No taskbar button: the form is owned by a hidden window and is not marked
// as an application window.
TEST_F(Form1Window, HasNoTaskbarButton)
{
    HWND owner = GetWindow(window, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(IsWindowVisible(owner));
    EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
}

TEST_F(Form1Window, HasABlackBackground)
{
    HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
    LOGBRUSH logBrush;
    ASSERT_EQ(GetObjectW(brush, sizeof logBrush, &logBrush), static_cast<int>(sizeof logBrush));
    EXPECT_EQ(logBrush.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(logBrush.lbColor, RGB(0, 0, 0));
}

// The form carries an icon of 32 pixels, the program icon.
TEST_F(Form1Window, ShowsTheProgramIcon)
{
    HICON icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP mask;
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 32);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
}

// Left 1275, top 1575, width 1560, height 585 twips, at the screen's pixels
// per inch. The system keeps a captioned window at least as large as its
// minimum tracking size, which is wider than 1560 twips at 96 pixels per inch.
TEST_F(Form1Window, IsPlacedFromTwips)
{
    HDC screen = GetDC(NULL);
    int x = GetDeviceCaps(screen, LOGPIXELSX), y = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, MulDiv(1275, x, 1440));
    EXPECT_EQ(rect.top, MulDiv(1575, y, 1440));
    EXPECT_EQ(rect.right - rect.left,
              std::max(MulDiv(1560, x, 1440), GetSystemMetrics(SM_CXMINTRACK)));
    EXPECT_EQ(rect.bottom - rect.top,
              std::max(MulDiv(585, y, 1440), GetSystemMetrics(SM_CYMINTRACK)));
}

TEST(FormRuntime, BindsARoutineByLibraryAndEntryName)
{
    FARPROC address = nullptr;
    EXPECT_EQ(BindRoutine(&kShellExecuteA, &address), kNoError);
    EXPECT_EQ(address, GetProcAddress(GetModuleHandleA("shell32.dll"), "ShellExecuteA"));

    const RoutineDeclaration noLibrary = {"no-such-library.dll", "ShellExecuteA"};
    EXPECT_EQ(BindRoutine(&noLibrary, &address), kErrorLibraryNotFound);
    const RoutineDeclaration noEntry = {"shell32.dll", "NoSuchEntry"};
    EXPECT_EQ(BindRoutine(&noEntry, &address), kErrorEntryNotFound);
}

TEST(FormRuntime, ReportsTheProgramFolder)
{
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    ASSERT_EQ(GetProgramFolder(folder, MAX_PATH), kNoError);
    GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring expected(path);
    expected.resize(expected.rfind(L'\\'));
    EXPECT_EQ(std::wstring(folder), expected);
    EXPECT_EQ(GetProgramFolder(folder, 4), kErrorNoProgramFolder) << "a folder too long for the buffer";
}

// Only the drive changes: the folder named is not entered.
TEST(FormRuntime, ChangesTheDriveOfAFolder)
{
    wchar_t before[MAX_PATH], after[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    const std::wstring other = before[0] == L'U' ? L"T:" : L"U:";
    const std::wstring folder = other + L"\\launcher-drive-test";
    CreateDirectoryW(folder.c_str(), NULL);

    EXPECT_EQ(ChangeDrive(folder.c_str()), kNoError);
    GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_EQ(after[0], other[0]);
    EXPECT_NE(std::wstring(after), folder);
    SetCurrentDirectoryW(before);

    for (const wchar_t *noDrive : {L"\\\\server\\share\\Orvalon", L"", L"relative\\folder", L"1:\\x"}) {
        EXPECT_EQ(ChangeDrive(noDrive), kErrorDriveUnavailable);
        GetCurrentDirectoryW(MAX_PATH, after);
        EXPECT_EQ(std::wstring(after), std::wstring(before));
    }
    RemoveDirectoryW(folder.c_str());
}

TEST(FormRuntime, ConvertsTextsToTheAnsiCodePage)
{
    char ansi[16];
    EXPECT_EQ(ConvertToAnsi(L"http://x", ansi, sizeof ansi), kNoError);
    EXPECT_STREQ(ansi, "http://x");
    EXPECT_EQ(ConvertToAnsi(L"a text longer than its buffer", ansi, sizeof ansi),
              kErrorTextNotConvertible);
}

// The launcher converts its program folder (up to MAX_PATH units with the
// terminator) into a buffer of AnsiSize(MAX_PATH) bytes. The longest folder
// must fit in every code page that Windows uses as the ANSI one; a folder
// that did not would open nothing, silently.
TEST(FormRuntime, AnsiSizeHoldsTheLongestFolderInEveryAnsiCodePage)
{
    const struct {
        UINT codePage;
        wchar_t widest;  // a character of the most bytes there
        int bytes;       // its bytes
    } cases[] = {
        {CP_UTF8, 0x4E00, 3}, {932, 0x3042, 2}, {936, 0x4E00, 2},
        {949, 0xAC00, 2},     {950, 0x4E00, 2}, {1252, 0x00E9, 1},
    };
    const std::wstring folder = L"C:\\" + std::wstring(MAX_PATH - 4, L'x');
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        if (!IsValidCodePage(c.codePage)) {
            ADD_FAILURE() << "the prefix lacks this code page";
            continue;
        }
        std::wstring widest = folder;
        std::fill(widest.begin() + 3, widest.end(), c.widest);
        const int needed = WideCharToMultiByte(c.codePage, 0, widest.c_str(), -1, NULL, 0, NULL, NULL);
        ASSERT_GT(needed, 0);
        EXPECT_EQ(needed, 3 + (MAX_PATH - 4) * c.bytes + 1);
        EXPECT_LE(static_cast<unsigned>(needed), AnsiSize(MAX_PATH));
    }
}

}  // namespace
