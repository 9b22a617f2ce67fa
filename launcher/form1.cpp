// Form1: its properties and its Load handler.

#include "launcher.h"

const FormData kForm1 = {
    L"Orvalon",
    1275, 1575, 1560, 585,  // left, top, width, height in twips
    kBorderFixedDialog,
    false,           // no maximise button
    false,           // no minimise button
    false,           // no taskbar button
    RGB(0, 0, 0),    // black background
    kProgramIcon,    // icon
    kProgramIcon,    // picture
    LoadForm1,
};

// Step 3: asks the shell to open the page, with the hidden form as owner and
// the program folder as working folder. The first error abandons the step.
static RuntimeError OpenPage(HWND form)
{
    wchar_t folder[MAX_PATH];
    char ansiFolder[AnsiSize(MAX_PATH)];
    char ansiAddress[AnsiSize(sizeof kPageAddress / sizeof kPageAddress[0])];
    FARPROC routine;

    RuntimeError error = GetProgramFolder(folder, MAX_PATH);
    if (error == kNoError)
        error = ConvertToAnsi(folder, ansiFolder, sizeof ansiFolder);
    if (error == kNoError)
        error = ConvertToAnsi(kPageAddress, ansiAddress, sizeof ansiAddress);
    if (error == kNoError)
        error = BindRoutine(&kShellExecuteA, &routine);
    if (error != kNoError)
        return error;
    // The shell's answer is not examined.
    reinterpret_cast<ShellExecuteARoutine>(reinterpret_cast<void *>(routine))(
        form, NULL, ansiAddress, NULL, ansiFolder, SW_SHOWNORMAL);
    return kNoError;
}

void LoadForm1(HWND form)
{
    // Step 1, before any error handling is armed: a failure goes to the run
    // time's unhandled-error report, which ends the program. Only the drive
    // changes, not the folder.
    wchar_t folder[MAX_PATH];
    RuntimeError error = GetProgramFolder(folder, MAX_PATH);
    if (error == kNoError)
        error = ChangeDrive(folder);
    if (error != kNoError)
        ReportUnhandledError(error);

    // Step 2 arms pass-over error handling: an error in step 3 abandons the
    // rest of that step, silently, and is not examined.
    OpenPage(form);

    // Step 4: Load never returns, so the form is never shown.
    EndProgram();
}
