#pragma once

// Where kestrin-disc finds the files of its kit (the programs it puts on a
// disc, what try runs under Wine) when no option says: beside its own
// executable, never at a path fixed when it was built, so that an installed
// copy and a build tree both work.

#include <string>
#include <vector>

// The paths to try, in order, for a kit file of the executable at path: an
// installed layout's ../share/kestrin/INSTALLED, then a build tree's
// ../../BUILD_TREE (build/native/bin beside build/i686/bin and the rest).
std::vector<std::string> KitFileCandidates(const std::string &executable, const std::string &installedPath,
                                           const std::string &buildTreePath);

// The running program's own path ("kestrin-disc" when it cannot be told).
std::string SelfExecutable();

// The first candidate for the running program that can be read; empty
// when none can.
std::string FindKitFile(const std::string &installedPath, const std::string &buildTreePath);

// The folder of the programs a disc gets: the first candidate that holds
// Kestrin.exe; the first candidate when none does, so that the refusal
// names where it looked.
std::string DefaultProgramsFolder();
