#pragma once

#include <string>

const char kAutorunName[] = "AUTORUN.INF";

// AUTORUN.INF: Tandel on insertion, and the menu's install and home-page
// entries. label is in code-page bytes. Lines end with CR LF.
std::string WriteAutorun(const std::string &label);
