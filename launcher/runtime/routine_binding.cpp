// Binding system routines by name: apart from the rest of the run time, so
// that a test build can make a routine go missing.

#include "form_runtime.h"

RuntimeError BindRoutine(const RoutineDeclaration *routine, FARPROC *address)
{
    HMODULE library = LoadLibraryA(routine->library);
    if (!library)
        return kErrorLibraryNotFound;
    *address = GetProcAddress(library, routine->entry);
    return *address ? kNoError : kErrorEntryNotFound;
}
