#include "disc_plan.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "autorun.h"
#include "code_page.h"
#include "disc_names.h"
#include "htm_names.h"
#include "install_list.h"

const char *const kKitPrograms[3] = {"Kestrin.exe", "Tandel.exe", "Home.exe"};

namespace {

std::vector<std::string> SplitAt(const std::string &text, char separator)
{
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

std::string ParentOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UpperCase(const std::string &bytes, int codePage)
{
    std::string upper;
    for (char c : bytes)
        upper += static_cast<char>(UpperCaseInCodePage(static_cast<unsigned char>(c), codePage));
    return upper;
}

// The folders below the disc's root that hold an item: 1 for a file in the
// root, a folder counted with itself.
long Depth(const StagedItem &item)
{
    return std::count(item.path.begin(), item.path.end(), '/') + (item.folder ? 1 : 0);
}

std::string Grouped(uint64_t number)
{
    std::string digits = std::to_string(number);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// What ISO 9660 level 1 cannot hold: a file deeper than 7 folders or of 4
// GiB or more, and more folders than the path table can number. A folder
// without files is noted, or refused where it would be too deep to be on
// the disc at all (its files, if any, are refused themselves).
std::vector<std::string> CheckDiscLimits(const std::vector<StagedItem> &staged, std::vector<std::string> *notes)
{
    std::vector<std::string> problems;
    std::set<std::string> holdingFiles;
    size_t folders = 1;  // the root
    for (const StagedItem &item : staged) {
        if (item.folder) {
            if (++folders == kMostFolders + 1)
                problems.push_back(item.path + ": the disc's " + Grouped(folders) +
                                   "th folder, its root counted; its path table numbers at most " +
                                   Grouped(kMostFolders));
            continue;
        }
        for (std::string up = ParentOf(item.path); !up.empty(); up = ParentOf(up))
            holdingFiles.insert(up);
        if (Depth(item) > kDeepestFolder)
            problems.push_back(item.path + ": " + std::to_string(Depth(item)) +
                               " folders deep; a disc holds at most " + std::to_string(kDeepestFolder));
        if (item.size >= kFileSizeLimit)
            problems.push_back(item.path + ": " + Grouped(item.size) +
                               " bytes; a file on the disc must be smaller than 4 GiB (" +
                               Grouped(kFileSizeLimit) + " bytes)");
    }
    for (const StagedItem &item : staged) {
        if (!item.folder || holdingFiles.count(item.path))
            continue;
        if (Depth(item) <= kDeepestFolder)
            notes->push_back(item.path + ": a folder without files; Kestrin installs files, "
                             "so it is on the disc but not installed");
        else if (Depth(item) == kDeepestFolder + 1)  // what is below it goes with it
            problems.push_back(item.path + ": a folder without files, " + std::to_string(Depth(item)) +
                               " folders deep; a disc holds folders at most " +
                               std::to_string(kDeepestFolder) + " deep, so it cannot be on the disc");
    }
    if (std::none_of(staged.begin(), staged.end(), [](const StagedItem &item) { return !item.folder; }))
        problems.push_back("the staging folder holds no file to install");
    return problems;
}

}  // namespace

std::string CheckInstallRoot(const std::string &root)
{
    const std::string form = "must be a drive letter, a colon, a backslash and folders, such as C:\\ORVALON";
    if (root.size() < 4 || !IsDriveForm(root))
        return form;
    for (const std::string &folder : SplitAt(root.substr(3), '\\')) {
        if (folder.empty())
            return form + " (no empty folder names, no backslash at the end)";
        const std::string why = CheckWindowsName(folder);
        if (!why.empty())
            return "folder \"" + folder + "\": " + why;
    }
    return "";
}

std::string VolumeIdFromLabel(const std::string &label)
{
    return MapCharacters(label).substr(0, 32);
}

namespace {

// The settings in the bytes the disc carries: the install root and the
// label in the code page, and the volume name.
struct SettingsBytes {
    std::string root, label, volumeId;
};

std::vector<std::string> ConvertSettings(const DiscSettings &settings, SettingsBytes *bytes)
{
    std::vector<std::string> problems;
    const int codePage = settings.codePage;
    std::string why = CheckInstallRoot(settings.installRoot);
    if (why.empty() && !ConvertToCodePage(settings.installRoot, codePage, &bytes->root, &why))
        why = "cannot be written in code page " + std::to_string(codePage) + ": " + why;
    if (!why.empty())
        problems.push_back("--install-to " + settings.installRoot + ": " + why);

    const std::string label = settings.label.empty() ? NameOf(SplitAt(settings.installRoot, '\\').back())
                                                     : settings.label;
    if (!ConvertToCodePage(label, codePage, &bytes->label, &why) ||
        bytes->label.find_first_of("\r\n") != std::string::npos)
        problems.push_back("--label " + label + ": cannot be written in " + kAutorunName);
    bytes->volumeId = VolumeIdFromLabel(label);
    return problems;
}

// The disc names of the kit's own files in the root.
std::vector<std::string> NameKitFiles(bool autorun)
{
    std::vector<std::string> names;
    for (const char *program : kKitPrograms)
        names.push_back(DeriveDiscName(program, false));
    names.push_back(kInstallListName);
    if (autorun)
        names.push_back(kAutorunName);
    return names;
}

// The staged items of each folder, by the folder's staged path ("" for the root).
using FolderItems = std::map<std::string, std::vector<size_t>>;

FolderItems GroupByFolder(const std::vector<StagedItem> &staged)
{
    FolderItems folders;
    for (size_t i = 0; i < staged.size(); ++i)
        folders[ParentOf(staged[i].path)].push_back(i);
    return folders;
}

// Each item's disc name, unique in its folder; the kit's files keep theirs
// in the root.
std::vector<std::string> NameDiscItems(const std::vector<StagedItem> &staged, const FolderItems &folders,
                                       const std::vector<std::string> &kitFiles)
{
    std::vector<std::string> discNames(staged.size());
    for (const auto &folder : folders) {
        std::vector<DiscNameRequest> requests;
        for (size_t i : folder.second)
            requests.push_back({NameOf(staged[i].path), staged[i].folder});
        const std::vector<std::string> names =
            MapDiscNames(requests, folder.first.empty() ? kitFiles : std::vector<std::string>());
        for (size_t k = 0; k < names.size(); ++k)
            discNames[folder.second[k]] = names[k];
    }
    return discNames;
}

// Windows compares names without case: two staged names that differ only in
// case would install over each other. (A name with no bytes in the code
// page is refused where its path is made.)
std::vector<std::string> FindCaseClashes(const std::vector<StagedItem> &staged, const FolderItems &folders,
                                         int codePage)
{
    std::vector<std::string> problems;
    for (const auto &folder : folders) {
        std::map<std::string, size_t> seen;
        for (size_t i : folder.second) {
            std::string bytes, why;
            if (!ConvertToCodePage(NameOf(staged[i].path), codePage, &bytes, &why))
                continue;
            const auto found = seen.emplace(UpperCase(bytes, codePage), i);
            if (!found.second)
                problems.push_back(staged[i].path + ": Windows takes it for the same name as " +
                                   staged[found.first->second].path);
        }
    }
    return problems;
}

// Each item's path on the disc and, for a file, on the user's machine: a
// name Windows cannot hold or the code page cannot write, or an install
// path too long for Kestrin, refuses it.
std::vector<std::string> PlaceItems(const std::vector<StagedItem> &staged,
                                    const std::vector<std::string> &discNames, const std::string &root,
                                    int codePage, std::vector<PlannedItem> *items)
{
    std::vector<std::string> problems;
    std::map<std::string, std::string> discPaths{{"", ""}}, installPaths{{"", root}};
    for (size_t i = 0; i < staged.size(); ++i) {
        const StagedItem &item = staged[i];
        const std::string parent = ParentOf(item.path), name = NameOf(item.path);
        PlannedItem planned{item.path, item.folder, item.size, item.modified, {}, {}, {}, {}};
        planned.discFolder = discPaths[parent];
        planned.discName = discNames[i];
        planned.discPath = (parent.empty() ? "" : planned.discFolder + "\\") + planned.discName;
        std::string nameBytes;
        std::string why = CheckWindowsName(name);
        if (why.empty() && !ConvertToCodePage(name, codePage, &nameBytes, &why))
            why = "the name cannot be written in code page " + std::to_string(codePage) + ": " + why;
        if (!why.empty())
            problems.push_back(item.path + ": " + why);
        const std::string installPath = installPaths[parent] + "\\" + nameBytes;
        if (item.folder) {
            discPaths[item.path] = planned.discPath;
            installPaths[item.path] = installPath;
        } else {
            if (installPath.size() > kLongestInstallPath)
                problems.push_back(item.path + ": the install path has " + std::to_string(installPath.size()) +
                                   " characters; Windows takes at most " + std::to_string(kLongestInstallPath));
            planned.installPath = installPath;
        }
        items->push_back(planned);
    }
    return problems;
}

// INSTALL.LST, read back as Kestrin reads it, and AUTORUN.INF.
std::vector<std::string> WriteKitTexts(const std::string &label, bool autorun, DiscPlan *plan)
{
    std::vector<InstallEntry> entries;
    for (const PlannedItem &item : plan->items)
        if (!item.folder)
            entries.push_back({item.discPath, item.installPath});
    plan->installList = WriteInstallList(entries);
    InstallListCheck check = CheckInstallList(plan->installList, entries);
    plan->listEntries = std::move(check.read);
    if (autorun)
        plan->autorun = WriteAutorun(label);
    return check.problems;
}

void Add(std::vector<std::string> *to, const std::vector<std::string> &more)
{
    to->insert(to->end(), more.begin(), more.end());
}

}  // namespace

DiscPlan PlanDisc(const std::vector<StagedItem> &staged, const DiscSettings &settings)
{
    DiscPlan plan;
    plan.time = settings.time;
    if (!IsCodePageSupported(settings.codePage)) {
        plan.problems.push_back("--code-page " + std::to_string(settings.codePage) +
                                ": the kit writes names in the single-byte Windows code pages only "
                                "(874, 1250 to 1258)");
        return plan;
    }
    SettingsBytes bytes;
    Add(&plan.problems, ConvertSettings(settings, &bytes));
    plan.volumeId = bytes.volumeId;
    plan.kitFiles = NameKitFiles(settings.autorun);
    const FolderItems folders = GroupByFolder(staged);
    const std::vector<std::string> discNames = NameDiscItems(staged, folders, plan.kitFiles);
    Add(&plan.problems, FindCaseClashes(staged, folders, settings.codePage));
    Add(&plan.problems, PlaceItems(staged, discNames, bytes.root, settings.codePage, &plan.items));
    Add(&plan.problems, CheckDiscLimits(staged, &plan.notes));
    if (plan.problems.empty())
        Add(&plan.problems, WriteKitTexts(bytes.label, settings.autorun, &plan));
    return plan;
}
