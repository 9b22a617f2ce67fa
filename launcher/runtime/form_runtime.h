#pragma once

// A small form run time over Win32: only what the launchers rely on. It
// creates a program's start-up form hidden and raises its Load event,
// reports the program folder, changes the current drive, binds system
// routines by name at their first call, and ends the program, reporting an
// error that no handler takes. Errors are values, never exceptions.

#include <windows.h>

enum RuntimeError {
    kNoError = 0,
    kErrorNoProgramFolder,     // the program's own path cannot be read
    kErrorDriveUnavailable,    // the folder has no drive that can be made current
    kErrorLibraryNotFound,     // a routine's library cannot be loaded
    kErrorEntryNotFound,       // the library has no such entry
    kErrorTextNotConvertible,  // a text does not fit the ANSI code page buffer
    kErrorNoWindow,            // the form's window cannot be created
};

enum BorderStyle { kBorderNone = 0, kBorderFixedSingle = 1, kBorderSizable = 2, kBorderFixedDialog = 3 };

// A form's properties, as data; the run time applies them when it creates
// the form's window.
struct FormData {
    const wchar_t *caption;
    int left, top, width, height;  // in twips, the outer window
    BorderStyle border;
    bool maxButton;
    bool minButton;
    bool showInTaskbar;
    COLORREF backColor;
    WORD icon;     // icon group resource of the program file
    WORD picture;  // icon group drawn at the client area's top left
    void (*load)(HWND form);
};

// A system routine that a program binds by name at its first call.
struct RoutineDeclaration {
    const char *library;
    const char *entry;
};

struct ProjectData {
    const wchar_t *name;
    const FormData *startupForm;
};

// Defined by the program: the run time starts its start-up form.
extern const ProjectData kProject;

// Creates the form's window without showing it. A form that is not shown in
// the taskbar is owned by a hidden application window, as owned windows get
// no taskbar button. Returns NULL on failure.
HWND CreateFormWindow(const FormData *form);

// The folder that holds the program file, without a trailing backslash
// except at a drive's root.
RuntimeError GetProgramFolder(wchar_t *folder, unsigned size);

// Makes the drive of path (its leading letter and colon) the current drive;
// the current folder on that drive is not changed.
RuntimeError ChangeDrive(const wchar_t *path);

// Looks routine up by library and entry name into *address.
RuntimeError BindRoutine(const RoutineDeclaration *routine, FARPROC *address);

// Converts text to the system ANSI code page into ansi (size bytes).
RuntimeError ConvertToAnsi(const wchar_t *text, char *ansi, unsigned size);

// The bytes that the ANSI form of a text of units UTF-16 units (its
// terminator included) may need: up to three a unit where the ANSI code page
// is UTF-8, two in the double-byte code pages, one elsewhere.
constexpr unsigned AnsiSize(unsigned units)
{
    return 3 * units;
}

// Ends the program at once.
[[noreturn]] void EndProgram();

// Tells the user of an error that no handler took, then ends the program.
[[noreturn]] void ReportUnhandledError(RuntimeError error);
