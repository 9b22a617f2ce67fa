#include "iso_status.h"

// libisofs.h uses the fixed-width integer types without including them.
#include <cstdint>

#define LIBISOFS_WITHOUT_LIBBURN yes
extern "C" {
#include <libisofs/libisofs.h>
}

std::string DescribeIsoStatus(int status)
{
    const char *text = iso_error_to_msg(status);
    return text ? text : "error " + std::to_string(status);
}
