// Test build of the form run time: every routine's entry is missing from its
// library, as after pass-over error handling is armed.

#include "runtime/form_runtime.h"

RuntimeError BindRoutine(const RoutineDeclaration *, FARPROC *address)
{
    *address = 0;
    return kErrorEntryNotFound;
}
