/*
 * Writes INSTALL.LST and checks it by reading it back through PreviewCopyList, comparing each read
 * entry with the written one in the same position.
 */
#include "install_list.h"

#include <algorithm>


std::string WriteInstallList(const std::vector<InstallEntry> &entries)
{
    std::string list;
    for (const InstallEntry &entry : entries)
        list += entry.discPath + " " + entry.installPath + "\r\n";
    return list;
}

InstallListCheck CheckInstallList(const std::string &list, const std::vector<InstallEntry> &entries)
{
    std::vector<std::string> problems;
    ListPreview preview = PreviewCopyList(list);
    const std::vector<EntryPreview> &read = preview.entries;
    // Runs to the longer list, so a dropped entry or an extra one is reported; because pairs are
    // matched by index, one lost line also flags every later pair.
    for (size_t i = 0; i < std::max(read.size(), entries.size()); ++i) {
        if (i >= read.size()) {
            problems.push_back(entries[i].discPath + ": Kestrin does not read this entry");
            continue;
        }
        if (i >= entries.size()) {
            problems.push_back(read[i].source + ": Kestrin reads an entry that was not written");
            continue;
        }
        if (read[i].source != entries[i].discPath || read[i].destination != entries[i].installPath)
            problems.push_back(entries[i].discPath + ": Kestrin reads [" + read[i].source + "] -> [" +
                               read[i].destination + "]");
        for (ListTrap trap : read[i].traps)
            problems.push_back(entries[i].discPath + ": " + TrapMessage(trap));
    }
    // A Ctrl-Z before the end is reported once, for the whole list.
    if (preview.end.ctrlZBeforeEnd)
        problems.push_back(std::string(kInstallListName) + ": " + TrapMessage(ListTrap::CtrlZBeforeEnd));
    // The read entries are returned even when there are problems.
    return {std::move(preview.entries), problems};
}
