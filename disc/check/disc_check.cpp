#include "disc_check.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "code_page.h"
#include "htm_names.h"
#include "list_file.h"
#include "visible_text.h"
#include "windows_names.h"

namespace {

struct FindingText {
    FindingKind kind;
    const char *name;
    const char *message;  // follows the path named
};

const FindingText kFindings[] = {
    {FindingKind::MissingProgram, "missing-program", "is not on the disc: the menu command starts nothing"},
    {FindingKind::MissingIcon, "missing-icon", "is not on the disc: the drive shows no icon"},
    {FindingKind::MissingList, "missing-list", "is not on the disc: Kestrin installs nothing from it"},
    {FindingKind::UnreadableFile, "unreadable-file", "cannot be read from the image"},
    {FindingKind::MissingDocument, "missing-document", "is not on the disc: nothing opens"},
    {FindingKind::MissingSource, "missing-source", "is not on the disc: nothing is copied"},
    {FindingKind::SourceIsFolder, "source-is-folder", "is a folder on the disc: nothing is copied"},
    {FindingKind::NoDestinationFolder, "no-destination-folder",
     "lies in a folder that is neither there nor made: nothing is copied"},
    {FindingKind::DestinationIsFolder, "destination-is-folder",
     "is a folder made earlier: nothing is copied"},
    {FindingKind::BadDestinationName, "bad-destination-name", "cannot be made: nothing is copied"},
};

const FindingText &Text(FindingKind kind)
{
    for (const FindingText &text : kFindings)
        if (text.kind == kind)
            return text;
    return kFindings[0];
}

// An AUTORUN.INF in UTF-16 (little-endian, with its byte-order mark) as
// code-page bytes, as an ANSI program such as Kestrin is handed its
// commands: "?" for a character the code page lacks. Any other file is
// code-page bytes already.
std::string AutorunInCodePage(const std::string &file, int codePage)
{
    if (file.size() < 2 || file.compare(0, 2, "\xFF\xFE") != 0)
        return file;
    const std::string utf8 = Utf16ToUtf8(std::string_view(file).substr(2), false);
    std::string bytes, one, problem;
    if (ConvertToCodePage(utf8, codePage, &bytes, &problem))
        return bytes;
    // Character by character, each one that the code page lacks as "?".
    bytes.clear();
    for (size_t at = 0; at < utf8.size();) {
        size_t next = at + 1;
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80)
            ++next;
        bytes += ConvertToCodePage(utf8.substr(at, next - at), codePage, &one, &problem) ? one : "?";
        at = next;
    }
    return bytes;
}

// A path with a drive, a share or a scheme ("http:"): the shell opens it
// from elsewhere than the disc's root.
bool OffTheDisc(const std::string &path)
{
    return path.find(':') != std::string::npos || IsShareForm(path);
}

// Looks up paths on the disc from its root, the folder Kestrin starts in,
// reusing its list of names from one path to the next.
class DiscLookup {
public:
    DiscLookup(const NameTree &disc, int codePage) : disc_(disc), codePage_(codePage), finder_(disc) {}

    // The node a code-page path names; kNoNode when there is none.
    size_t Find(const std::string &path)
    {
        if (path.empty() || NamesDrive(path) || IsShareForm(path))
            return kNoNode;
        // An ASCII path is its own UTF-8: no copy.
        const bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return (c & 0x80) == 0; });
        return ascii ? finder_.Find(path) : finder_.Find(CodePageToUtf8(path, codePage_));
    }

    // A file the menu starts: Windows adds ".exe" to a program named
    // without an extension.
    size_t FindProgram(const std::string &program)
    {
        size_t node = Find(program);
        const size_t slash = program.find_last_of("\\/");
        const size_t dot = program.rfind('.');
        if (node == kNoNode && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
            node = Find(program + ".exe");
        return node != kNoNode && !disc_[node].folder ? node : kNoNode;
    }

private:
    const NameTree &disc_;
    int codePage_;
    PathFinder finder_;
};

// A destination with a drive letter, a colon and a backslash, as the
// preview judges it: neither relative nor on a share.
bool OnADrive(const EntryPreview &entry)
{
    for (ListTrap trap : entry.traps)
        if (trap == ListTrap::RelativeDestination || trap == ListTrap::NetworkDestination)
            return false;
    return !entry.destination.empty();
}

// The machine the install writes to, its drive roots there from the start.
class Machine {
public:
    explicit Machine(NameTree &tree) : tree_(tree), finder_(tree) {}

    // The folder step: from the drive root down, each name made (a failure
    // passed over) and entered when it is a folder.
    void MakeFolders(const EntryPreview &entry)
    {
        // Not entered: the folders would be made in the start folder, the
        // read-only disc.
        if (!entry.makesFolders || !entry.rootEntered)
            return;
        // Folders once made stay: the chain of the entry before does nothing new.
        if (entry.driveRoot == lastRoot_ && entry.folders == lastFolders_)
            return;
        lastRoot_ = entry.driveRoot;
        lastFolders_ = entry.folders;
        size_t current = Drive(entry.driveRoot[0]);
        for (const std::string &piece : entry.folders) {
            if (piece == "..") {
                if (tree_[current].parent != 0)
                    current = tree_[current].parent;
                continue;
            }
            WindowsPathNames(piece, &names_);
            if (names_.size() != 1)
                continue;
            size_t child = tree_.Child(current, names_[0]);
            if (child == kNoNode && CheckWindowsName(std::string(names_[0])).empty())
                child = tree_.Add(current, std::string(names_[0]), true);
            if (child != kNoNode && tree_[child].folder)
                current = child;
        }
    }

    // The copy, overwriting a file already there. Returns what keeps it
    // from landing, if anything does (with *detail for some kinds); a
    // destination off the drives lands nowhere the check follows, and the
    // list's traps flag it.
    std::optional<FindingKind> Copy(const EntryPreview &entry, size_t discNode, std::string *detail)
    {
        if (!OnADrive(entry))
            return std::nullopt;
        const std::string &destination = entry.destination;
        const std::string_view path = std::string_view(destination).substr(3);
        size_t folder;
        std::string_view last;
        if (!finder_.FindFolder(path, Drive(destination[0]), &folder, &last)) {
            WindowsPathNames(path, &names_);
            if (names_.empty())
                return std::nullopt;  // the drive's root itself: the copy must fail, a trap says so
            return FindingKind::NoDestinationFolder;
        }
        const std::string name(last);
        *detail = CheckWindowsName(name);
        if (!detail->empty())
            return FindingKind::BadDestinationName;
        size_t file = tree_.Child(folder, name);
        if (file != kNoNode && tree_[file].folder)
            return FindingKind::DestinationIsFolder;
        if (file == kNoNode)
            file = tree_.Add(folder, name, false);
        tree_[file].from = discNode;
        tree_[file].line = entry.line;
        return std::nullopt;
    }

private:
    size_t Drive(char letter)
    {
        const std::string name(1, static_cast<char>(FoldAsciiLetter(static_cast<unsigned char>(letter))));
        const size_t drive = tree_.Child(0, name);
        return drive != kNoNode ? drive : tree_.Add(0, name, true);
    }

    NameTree &tree_;
    std::string lastRoot_;
    std::vector<std::string> lastFolders_;
    std::vector<std::string_view> names_;
    PathFinder finder_;
};

class Checker {
public:
    Checker(const NameTree &disc, const ReadDiscFile &read, int codePage, DiscCheck &check)
        : disc_(disc), read_(read), codePage_(codePage), check_(check), lookup_(disc, codePage),
          machine_(check.machine)
    {
    }

    void CheckMenu()
    {
        size_t autorun = kNoNode;
        for (size_t node = 1; node < disc_.size() && autorun == kNoNode; ++node)
            if (disc_[node].parent == 0 && !disc_[node].folder && FoldAscii(disc_[node].name) == "AUTORUN.INF")
                autorun = node;
        if (autorun == kNoNode)
            return;
        check_.hasAutorun = true;
        check_.autorunPath = disc_.PathOf(autorun);
        std::string bytes, why;
        if (disc_[autorun].size > kListSizeLimit)
            why = "more than 256 MiB";
        if (!why.empty() || !read_(autorun, &bytes, &why)) {
            check_.findings.push_back({FindingKind::UnreadableFile, "", 0, check_.autorunPath, why});
            return;
        }
        for (const AutorunKey &key : ReadAutorun(AutorunInCodePage(bytes, codePage_)))
            CheckKey(key);
    }

    // Looks for a list to check; each is checked once.
    void AddList(const std::string &name, const std::string &from, int line = 0)
    {
        size_t node = lookup_.Find(name);
        if (node != kNoNode && disc_[node].folder)
            node = kNoNode;
        // One file however it is spelled; a missing one by its name.
        for (const CheckedList &list : check_.lists)
            if (node != kNoNode ? list.node == node : FoldAscii(list.name) == FoldAscii(name))
                return;
        CheckedList list;
        list.name = name;
        list.from = from;
        list.node = node;
        if (node == kNoNode)
            check_.findings.push_back({FindingKind::MissingList, from, line, name, ""});
        check_.lists.push_back(list);
    }

    void CheckList(CheckedList &list, CheckSink &sink)
    {
        std::string bytes;
        // Held whole: no larger than the preview reads.
        if (list.node != kNoNode && disc_[list.node].size > kListSizeLimit)
            list.unreadable = "more than 256 MiB, larger than any real list";
        else if (list.node != kNoNode && !read_(list.node, &bytes, &list.unreadable) && list.unreadable.empty())
            list.unreadable = "cannot be read";
        sink.ListBegin(list);
        if (list.node != kNoNode && list.unreadable.empty()) {
            Finding finding;
            list.end = PreviewCopyList(bytes, [&](const EntryPreview &entry) {
                list.tally.Count(entry);
                const bool found = Install(entry, list.name, &finding);
                list.findings += found;
                sink.Entry(list, entry, found ? &finding : nullptr);
                return true;
            });
        }
        sink.ListChecked(list);
    }

private:
    void CheckKey(const AutorunKey &key)
    {
        MenuItem item;
        item.key = key;
        if (IsLabelKey(key.key)) {
            check_.menu.push_back(item);
            return;
        }
        if (IsShellExecuteKey(key.key)) {
            CheckShellExecute(item);
            return;
        }
        const bool command = IsCommandKey(key.key);
        if (!command && !IsIconKey(key.key))
            return;
        item.file = command ? CommandProgram(key.value) : IconFile(key.value);
        const size_t node = command ? lookup_.FindProgram(item.file) : lookup_.Find(item.file);
        item.found = node != kNoNode && !disc_[node].folder;
        if (!item.found)
            check_.findings.push_back({command ? FindingKind::MissingProgram : FindingKind::MissingIcon, key.key,
                                       key.line, item.file, ""});
        item.kestrin = command && IsKestrin(item.file);
        if (item.kestrin)
            item.tail = PreviewCommandLine(key.value);
        check_.menu.push_back(item);
        if (!item.kestrin)
            return;
        if (item.tail.job == InstallCopyListJob)
            AddList(item.tail.text, key.key, key.line);
        else if (item.tail.job == OpenDocumentJob)
            CheckDocument(item);
    }

    // shellexecute= hands its file to the shell: a program, or a document
    // its type's handler opens. One on the disc must be there.
    void CheckShellExecute(MenuItem &item)
    {
        item.file = CommandProgram(item.key.value);
        item.offDisc = OffTheDisc(item.file);
        if (!item.offDisc) {
            item.found = lookup_.FindProgram(item.file) != kNoNode;
            if (!item.found)
                check_.findings.push_back(
                    {FindingKind::MissingDocument, item.key.key, item.key.line, item.file, ""});
        }
        check_.menu.push_back(item);
    }

    // A "$" item opens from the disc's root unless it names a drive, a
    // share or a scheme.
    void CheckDocument(const MenuItem &item)
    {
        const std::string &text = item.tail.text;
        if (OffTheDisc(text))
            return;
        if (lookup_.Find(text) == kNoNode)
            check_.findings.push_back({FindingKind::MissingDocument, item.key.key, item.key.line, text, ""});
    }

    // The entry's folder step and copy on the machine; true with *finding
    // when the copy it tries does not land.
    bool Install(const EntryPreview &entry, const std::string &list, Finding *finding)
    {
        machine_.MakeFolders(entry);
        if (entry.copy != CopyOutcome::Attempted)
            return false;
        *finding = {FindingKind::MissingSource, list, entry.line, entry.source, ""};
        const size_t source = lookup_.Find(entry.source);
        if (source == kNoNode)
            return true;
        if (disc_[source].folder) {
            finding->kind = FindingKind::SourceIsFolder;
            return true;
        }
        if (disc_[source].pastEnd) {
            finding->kind = FindingKind::UnreadableFile;
            finding->detail = "its bytes lie past the end of the image";
            return true;
        }
        finding->name = entry.destination;
        const std::optional<FindingKind> failed = machine_.Copy(entry, source, &finding->detail);
        if (failed)
            finding->kind = *failed;
        return failed.has_value();
    }

    const NameTree &disc_;
    const ReadDiscFile &read_;
    int codePage_;
    DiscCheck &check_;
    DiscLookup lookup_;
    Machine machine_;
};

}  // namespace

const char *FindingName(FindingKind kind)
{
    return Text(kind).name;
}

std::string FindingMessage(const Finding &finding, int codePage)
{
    std::string message = CodePageToUtf8(finding.name, codePage) + " " + Text(finding.kind).message;
    if (!finding.detail.empty())
        message += " (" + finding.detail + ")";
    return message;
}

long long DiscCheck::Flagged() const
{
    long long flagged = static_cast<long long>(findings.size());
    for (const CheckedList &list : lists)
        flagged += list.tally.flagged + list.end.ctrlZBeforeEnd + list.findings + !list.unreadable.empty();
    return flagged;
}

uint64_t DiscCheck::InstallBytes(const NameTree &disc) const
{
    uint64_t bytes = 0;
    for (size_t node = 1; node < machine.size(); ++node)
        if (!machine[node].folder && machine[node].from != kNoNode)
            bytes += disc[machine[node].from].size;
    return bytes;
}

InstallPaths PathsOfInstall(const NameTree &machine, int codePage)
{
    InstallPaths paths{&machine, codePage, std::vector<std::string>(machine.size())};
    // Each node comes after its folder: its path is its folder's and its name.
    for (size_t node = 1; node < machine.size(); ++node) {
        const TreeNode &n = machine[node];
        if (n.folder)
            paths.folders[node] = (n.parent == 0 ? "" : paths.folders[n.parent]) +
                                  CodePageToUtf8(n.name, codePage) + (n.parent == 0 ? ":\\" : "\\");
    }
    return paths;
}

std::string InstallPaths::Of(size_t node) const
{
    const TreeNode &n = (*machine)[node];
    return n.folder ? folders[node] : folders[n.parent] + CodePageToUtf8(n.name, codePage);
}

void ForEachInstalled(const DiscCheck &check, const NameTree &disc, int codePage,
                      const std::function<void(const InstalledThing &)> &take)
{
    const NameTree &machine = check.machine;
    const InstallPaths paths = PathsOfInstall(machine, codePage);
    // The files installed from one disc folder come together: its path is
    // kept while they do.
    size_t discFolder = kNoNode;
    std::string discFolderPath;
    InstalledThing thing;
    for (size_t node = 1; node < machine.size(); ++node) {
        const TreeNode &n = machine[node];
        if (n.parent == 0)
            continue;
        thing.folder = n.folder;
        thing.path = paths.Of(node);
        thing.from.clear();
        thing.line = n.line;
        if (!n.folder && n.from != kNoNode) {
            if (disc[n.from].parent != discFolder) {
                discFolder = disc[n.from].parent;
                discFolderPath = disc.PathOf(discFolder);
                if (!discFolderPath.empty())
                    discFolderPath += '\\';
            }
            thing.from = discFolderPath + disc[n.from].name;
        }
        take(thing);
    }
}

DiscCheck CheckDisc(const NameTree &disc, const ReadDiscFile &read, const std::vector<std::string> &extraLists,
                    int codePage, CheckSink &sink)
{
    DiscCheck check;
    Checker checker(disc, read, codePage, check);
    checker.CheckMenu();
    for (const std::string &list : extraLists)
        checker.AddList(list, "--list");
    sink.MenuChecked(check);
    for (CheckedList &list : check.lists)
        checker.CheckList(list, sink);
    return check;
}
