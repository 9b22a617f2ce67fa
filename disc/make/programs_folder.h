#pragma once

// Where kestrin-disc finds the programs it puts on a disc when --programs
// does not say: beside its own executable, never at a path fixed when it
// was built, so that an installed copy and a build tree both work.

#include <string>
#include <vector>

// The folders to try, in order, for the executable at path: an installed
// layout's ../share/kestrin/programs, then a build tree's ../../i686/bin
// (build/native/bin beside build/i686/bin).
std::vector<std::string> ProgramFolderCandidates(const std::string &executable);

// The first candidate for the running program that holds Kestrin.exe; the
// first candidate when none does, so that the refusal names where it looked.
std::string DefaultProgramsFolder();
