// The "&" job: the copy-list installer.

#include "jobs.h"

void InstallCopyList(const char *)
{
    // Not built yet: the dispatch already hands it the list path.
}
