// The program folder: apart from the rest of the run time, so that a test
// build can give a program a folder that Wine cannot (a network path).

#include "form_runtime.h"

RuntimeError GetProgramFolder(wchar_t *folder, unsigned size)
{
    DWORD length = GetModuleFileNameW(NULL, folder, size);
    if (length == 0 || length >= size)
        return kErrorNoProgramFolder;
    while (length > 0 && folder[length - 1] != L'\\')
        --length;
    if (length == 0)
        return kErrorNoProgramFolder;
    // Keep the backslash of a drive's root ("C:\"), drop any other.
    if (length == 3 && folder[1] == L':')
        folder[3] = 0;
    else
        folder[length - 1] = 0;
    return kNoError;
}
