// Start-up, forms, drives, texts and the end of the program.

#include "form_runtime.h"

static const wchar_t kFormClass[] = L"FormRuntimeForm";

// The picture property: the icon drawn at the top left of the client area.
// The launchers' form is never shown, so this only runs for forms that are.
static LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        const FormData *form =
            reinterpret_cast<const FormData *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (form && form->picture)
            DrawIcon(dc, 0, 0, LoadIconW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(form->picture)));
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static int TwipsToPixels(int twips, int pixelsPerInch)
{
    return (twips * pixelsPerInch + 720) / 1440;
}

HWND CreateFormWindow(const FormData *form)
{
    HINSTANCE instance = GetModuleHandleW(NULL);
    WNDCLASSW formClass = {};
    formClass.lpfnWndProc = FormWindowProc;
    formClass.hInstance = instance;
    formClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(form->icon));
    formClass.hbrBackground = CreateSolidBrush(form->backColor);
    formClass.lpszClassName = kFormClass;
    RegisterClassW(&formClass);

    // Window styles of each border style: a frame, and whether it has a
    // caption and can be sized.
    static const DWORD kBorderStyles[] = {
        WS_POPUP,
        WS_CAPTION | WS_SYSMENU | WS_BORDER,
        WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
        WS_CAPTION | WS_SYSMENU,
    };
    DWORD style = WS_CLIPCHILDREN | kBorderStyles[form->border];
    DWORD exStyle = form->border == kBorderFixedDialog ? WS_EX_DLGMODALFRAME : 0;
    if (form->maxButton)
        style |= WS_MAXIMIZEBOX;
    if (form->minButton)
        style |= WS_MINIMIZEBOX;

    HWND owner = NULL;
    if (form->showInTaskbar)
        exStyle |= WS_EX_APPWINDOW;
    else
        owner = CreateWindowExW(0, kFormClass, kProject.name, WS_POPUP, 0, 0, 0, 0, NULL, NULL,
                                instance, NULL);

    HDC screen = GetDC(NULL);
    int pixelsX = GetDeviceCaps(screen, LOGPIXELSX);
    int pixelsY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);

    HWND window = CreateWindowExW(
        exStyle, kFormClass, form->caption, style, TwipsToPixels(form->left, pixelsX),
        TwipsToPixels(form->top, pixelsY), TwipsToPixels(form->width, pixelsX),
        TwipsToPixels(form->height, pixelsY), owner, NULL, instance, NULL);
    if (window)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    return window;
}

RuntimeError ChangeDrive(const wchar_t *path)
{
    wchar_t letter = path[0] & ~0x20;  // upper case, for letters
    if (letter < L'A' || letter > L'Z' || path[1] != L':')
        return kErrorDriveUnavailable;
    // "X:" alone names the current folder of drive X.
    wchar_t drive[] = {letter, L':', 0};
    return SetCurrentDirectoryW(drive) ? kNoError : kErrorDriveUnavailable;
}

RuntimeError ConvertToAnsi(const wchar_t *text, char *ansi, unsigned size)
{
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, static_cast<int>(size), NULL, NULL) == 0)
        return kErrorTextNotConvertible;
    return kNoError;
}

void EndProgram()
{
    ExitProcess(0);
}

void ReportUnhandledError(RuntimeError error)
{
    static const wchar_t *const kDescriptions[] = {
        L"An error occurred that the program did not handle.",
        L"The program cannot find the folder that holds it.",
        L"The program cannot make the drive of its folder the current drive. "
        L"Start it from a folder on a drive with a letter (such as D:), "
        L"not from a network path.",
        L"A system library that the program needs cannot be loaded.",
        L"A system routine that the program needs cannot be found.",
        L"A text cannot be converted to the system's code page.",
        L"The program cannot create its window.",
    };
    unsigned index = static_cast<unsigned>(error);
    if (index >= sizeof kDescriptions / sizeof kDescriptions[0])
        index = 0;
    MessageBoxW(NULL, kDescriptions[index], kProject.startupForm->caption,
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    ExitProcess(1);
}

// The program's entry point: there is no C runtime to call us.
extern "C" void WINAPI StartProject()
{
    const FormData *form = kProject.startupForm;
    HWND window = CreateFormWindow(form);
    if (!window)
        ReportUnhandledError(kErrorNoWindow);
    form->load(window);
    // Load ends the launchers; a form run time would show the form now and
    // run its messages, which none of its programs needs.
    EndProgram();
}
