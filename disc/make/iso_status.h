#pragma once

// libisofs' own words for one of its status codes, for the problem lines
// of every command that reads or writes an image.

#include <string>

std::string DescribeIsoStatus(int status);
