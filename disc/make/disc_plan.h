#pragma once

// The plan of a disc: from the staged items and the settings to the disc
// name and install path of each item, INSTALL.LST and AUTORUN.INF, or the
// problems that refuse it. Pure logic: the walk and the image are elsewhere.

#include <cstdint>
#include <string>
#include <vector>

#include "autorun.h"
#include "disc_time.h"
#include "install_list.h"
#include "list_preview.h"
#include "windows_names.h"

struct StagedItem {
    std::string path;  // relative to the staging folder, "/" between names, UTF-8
    bool folder = false;
    uint64_t size = 0;
    int64_t modified = 0;  // nanoseconds since 1970 as listed, so a later read can tell a change
};

struct DiscSettings {
    std::string installRoot;  // UTF-8, as given: C:\ORVALON
    std::string label;        // empty: the last folder of installRoot
    int codePage = 1252;
    bool autorun = true;
    DiscTime time;  // what the disc records
};

struct PlannedItem {
    std::string stagedPath;   // as staged
    bool folder = false;
    uint64_t size = 0;
    int64_t modified = 0;     // as listed
    std::string discPath;     // relative to the disc's root, backslashes
    std::string discFolder;   // the disc path of the folder that holds it, "" for the root
    std::string discName;     // its own name on the disc
    std::string installPath;  // files only; code-page bytes
};

struct DiscPlan {
    std::vector<PlannedItem> items;   // in the order staged: folders before what they hold
    std::vector<std::string> kitFiles;  // disc names of the programs and texts in the root
    std::string installList;          // INSTALL.LST
    std::vector<EntryPreview> listEntries;  // INSTALL.LST as Kestrin reads it
    std::string autorun;              // AUTORUN.INF; empty when left out
    std::string volumeId;
    DiscTime time;  // the disc's folders and kit files; staged files at most this with an epoch
    std::vector<std::string> problems;  // each names the file; any refuses the disc
    std::vector<std::string> notes;     // told, but no reason to refuse
};

// The disc's own files in its root, with the names the programs carry.
extern const char *const kKitPrograms[3];  // Kestrin.exe, Tandel.exe, Home.exe

// Folders that level-1 names allow below the disc's root.
const int kDeepestFolder = 7;

// The path table numbers folders, the root among them, in 16 bits.
const size_t kMostFolders = 65535;

// A level-1 file is one extent, its size a 32-bit number.
const uint64_t kFileSizeLimit = uint64_t(1) << 32;

// Checks an install root: a drive letter, a colon, a backslash and folders
// with names Windows can hold. Empty when it is fine, else why not.
std::string CheckInstallRoot(const std::string &root);

// Volume identifier from a label: upper case, A-Z 0-9 _, at most 32.
std::string VolumeIdFromLabel(const std::string &label);

DiscPlan PlanDisc(const std::vector<StagedItem> &staged, const DiscSettings &settings);
