// Test build of the form run time: a program folder on a network path, with
// no drive letter. Wine gives every program a folder on a lettered drive, so
// only a build like this one shows the launcher's failure path.

#include "runtime/form_runtime.h"

RuntimeError GetProgramFolder(wchar_t *folder, unsigned size)
{
    const wchar_t kFolder[] = L"\\\\server\\share\\Orvalon";
    if (size < sizeof kFolder / sizeof kFolder[0])
        return kErrorNoProgramFolder;
    for (unsigned i = 0; i < sizeof kFolder / sizeof kFolder[0]; ++i)
        folder[i] = kFolder[i];
    return kNoError;
}
