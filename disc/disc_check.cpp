/*
 * Checks what a disc would do on insertion and install: it finds AUTORUN.INF at the root, follows
 * each command and icon key to its file, and for Kestrin commands follows the copy list or
 * document named. Machine replays each copy list entry onto check.machine, a tree of drives,
 * folders and files that grows as the install would, so later entries see what earlier ones made.
 * Problems become findings, at the top level or on the entry that caused them; the disc is read
 * only through the ReadDiscFile callback.
 */
#include "disc_check.h"

#include <algorithm>
#include <cstring>

#include "code_page.h"
#include "disc_plan.h"
#include "htm_names.h"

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

// A kind with no row falls back to the first row's name and message.
const FindingText &Text(FindingKind kind)
{
    for (const FindingText &text : kFindings)
        if (text.kind == kind)
            return text;
    return kFindings[0];
}

// Folds ASCII letters only, leaving bytes above 0x7F unchanged; names are compared through it
// regardless of case.
std::string Fold(const std::string &text)
{
    std::string folded = text;
    for (char &c : folded)
        c = static_cast<char>(FoldAsciiLetter(static_cast<unsigned char>(c)));
    return folded;
}

// Most names are ASCII, the same in UTF-8: no conversion for them.
std::string Utf8(const std::string &bytes, int codePage)
{
    // The first byte at or above 0x80 sends the whole string through the conversion.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return CodePageToUtf8(bytes, codePage);
    return bytes;
}

// A drive letter and a colon: a path the disc's root does not resolve.
bool NamesDrive(const std::string &path)
{
    return path.size() >= 2 && path[1] == ':';
}

// The disc node a code-page path names from the disc's root, the folder
// Kestrin starts in; kNoNode when there is none.
size_t FindOnDisc(const NameTree &disc, const std::string &path, int codePage)
{
    // An empty path, a drive path such as "D:\X" or a share path starting with two backslashes
    // never resolves on the disc.
    if (path.empty() || NamesDrive(path) || path.compare(0, 2, "\\\\") == 0)
        return kNoNode;
    return disc.FindPath(Utf8(path, codePage));
}

// A file the menu starts: Windows adds ".exe" to a program named without
// an extension.
size_t FindProgram(const NameTree &disc, const std::string &program, int codePage)
{
    size_t node = FindOnDisc(disc, program, codePage);
    const size_t slash = program.find_last_of("\\/");
    const size_t dot = program.rfind('.');
    // Retried only when the plain name is missing and has no extension: in "BIN.V2\SETUP" the last
    // dot lies before the slash, so "BIN.V2\SETUP.exe" is tried; "SETUP.BAT" is not retried.
    if (node == kNoNode && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
        node = FindOnDisc(disc, program + ".exe", codePage);
    // A folder found by either name counts as missing, since it cannot be started.
    return node != kNoNode && !disc[node].folder ? node : kNoNode;
}

// The machine the install writes to, its drive roots there from the start.
class Machine {
public:
    // Holds the machine tree by reference, so every change lands in the DiscCheck's machine.
    explicit Machine(NameTree &tree) : tree_(tree) {}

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
        // Only the last chain made is remembered, so a repeat further back is walked again,
        // finding its folders already there.
        lastRoot_ = entry.driveRoot;
        lastFolders_ = entry.folders;
        // Starts at the drive's node, made if absent, so the first entry naming D: creates drive
        // D.
        size_t current = Drive(entry.driveRoot[0]);
        for (const std::string &piece : entry.folders) {
            if (piece == "..") {
                // ".." at a drive root stays at the drive, whose parent is the tree's root, node
                // 0.
                if (tree_[current].parent != 0)
                    current = tree_[current].parent;
                continue;
            }
            const std::vector<std::string_view> names = WindowsPathNames(piece);
            // A piece that splits into no name or into several is skipped whole, and the walk goes
            // on from the same folder.
            if (names.size() != 1)
                continue;
            size_t child = tree_.Child(current, names[0]);
            // Only names that CheckWindowsName accepts are made; later pieces after a refused one
            // are made in the current folder.
            if (child == kNoNode && CheckWindowsName(std::string(names[0])).empty())
                child = tree_.Add(current, std::string(names[0]), true);
            // An existing file of that name is not entered either, so the pieces after it land in
            // the folder before it.
            if (child != kNoNode && tree_[child].folder)
                current = child;
        }
    }

    // The copy, overwriting a file already there; false with the finding
    // that tells why not.
    bool Copy(const EntryPreview &entry, size_t discNode, Finding *why)
    {
        const std::string &destination = entry.destination;
        const unsigned char letter = FoldAsciiLetter(static_cast<unsigned char>(destination[0]));
        // Anywhere but a drive (a relative path or a share) is flagged by
        // the list's traps; nothing lands on the machine.
        if (destination.size() < 4 || letter < 'A' || letter > 'Z' || destination[1] != ':' ||
            destination[2] != '\\')
            return false;
        std::vector<std::string_view> names = WindowsPathNames(std::string_view(destination).substr(3));
        if (names.empty())
            return false;
        const std::string name(names.back());
        names.pop_back();
        // Each folder on the way must already exist as a folder; Copy makes none, MakeFolders
        // having run first.
        size_t folder = Drive(destination[0]);
        for (std::string_view n : names) {
            folder = tree_.Child(folder, n);
            if (folder == kNoNode || !tree_[folder].folder) {
                why->kind = FindingKind::NoDestinationFolder;
                return false;
            }
        }
        const std::string bad = CheckWindowsName(name);
        if (!bad.empty()) {
            why->kind = FindingKind::BadDestinationName;
            why->detail = bad;
            return false;
        }
        // An existing file is overwritten: its node keeps its place but takes the new source and
        // line.
        size_t file = tree_.Child(folder, name);
        if (file != kNoNode && tree_[file].folder) {
            why->kind = FindingKind::DestinationIsFolder;
            return false;
        }
        if (file == kNoNode)
            file = tree_.Add(folder, name, false);
        tree_[file].from = discNode;
        tree_[file].line = entry.line;
        return true;
    }

private:
    size_t Drive(char letter)
    {
        // The letter is folded, so "c:" and "C:" share one drive node named by the capital.
        const std::string name(1, static_cast<char>(FoldAsciiLetter(static_cast<unsigned char>(letter))));
        const size_t drive = tree_.Child(0, name);
        return drive != kNoNode ? drive : tree_.Add(0, name, true);
    }

    NameTree &tree_;
    std::string lastRoot_;
    std::vector<std::string> lastFolders_;
};

// A copy list held in memory, read out through ReadHeldList from offset onward.
struct HeldList {
    const std::string *bytes;
    size_t offset;
};

unsigned long ReadHeldList(void *source, unsigned char *block, unsigned long size)
{
    HeldList *held = static_cast<HeldList *>(source);
    // Returns at most size bytes, and 0 once offset reaches the end.
    const size_t count = std::min<size_t>(size, held->bytes->size() - held->offset);
    std::memcpy(block, held->bytes->data() + held->offset, count);
    held->offset += count;
    return static_cast<unsigned long>(count);
}

// Runs the whole check into check_; machine_ wraps check.machine, so installs from every list
// share one tree.
class Checker {
public:
    Checker(const NameTree &disc, const ReadDiscFile &read, int codePage, DiscCheck &check)
        : disc_(disc), read_(read), codePage_(codePage), check_(check), machine_(check.machine)
    {
    }

    void CheckMenu()
    {
        size_t autorun = kNoNode;
        // Takes the first root-level file whose folded name is AUTORUN.INF; a folder of that name
        // is passed over.
        for (size_t node = 1; node < disc_.size() && autorun == kNoNode; ++node)
            if (disc_[node].parent == 0 && !disc_[node].folder && Fold(disc_[node].name) == "AUTORUN.INF")
                autorun = node;
        if (autorun == kNoNode)
            return;
        check_.hasAutorun = true;
        check_.autorunPath = disc_.PathOf(autorun);
        std::string bytes, why;
        if (!read_(autorun, &bytes, &why)) {
            // An unreadable AUTORUN.INF is a top-level finding with no where or line; hasAutorun
            // stays true with an empty menu.
            check_.findings.push_back({FindingKind::UnreadableFile, "", 0, check_.autorunPath, why});
            return;
        }
        for (const AutorunKey &key : ReadAutorun(bytes))
            CheckKey(key);
    }

    void CheckList(const std::string &name, const std::string &from)
    {
        // A list named twice, in any case, is checked once, keeping the first from; otherwise its
        // entries would be installed and counted twice.
        for (const CheckedList &list : check_.lists)
            if (Fold(CodePageToUtf8(list.name, codePage_)) == Fold(CodePageToUtf8(name, codePage_)))
                return;
        // Added before any lookup, so a missing list still shows with found false, and an
        // unreadable one with no entries.
        check_.lists.emplace_back();
        CheckedList &list = check_.lists.back();
        list.name = name;
        list.from = from;
        const size_t node = FindOnDisc(disc_, name, codePage_);
        list.found = node != kNoNode && !disc_[node].folder;
        if (!list.found) {
            check_.findings.push_back({FindingKind::MissingList, from, 0, name, ""});
            return;
        }
        std::string bytes, why;
        if (!read_(node, &bytes, &why)) {
            check_.findings.push_back({FindingKind::UnreadableFile, from, 0, name, why});
            return;
        }
        // Room for one entry per line end plus one, so the vector does not grow while the preview
        // calls back.
        list.entries.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
        HeldList held{&bytes, 0};
        // Each previewed entry is tallied and installed in the order read, its findings kept
        // beside it.
        list.end = PreviewCopyList(ReadHeldList, &held, [&](const EntryPreview &entry) {
            list.tally.Count(entry);
            list.entries.push_back({entry, Install(entry, name)});
            return true;
        });
    }

private:
    void CheckKey(const AutorunKey &key)
    {
        // Keys that are neither commands nor icons are ignored and leave no menu item.
        const bool command = IsCommandKey(key.key);
        if (!command && !IsIconKey(key.key))
            return;
        MenuItem item;
        item.key = key;
        item.file = command ? CommandProgram(key.value) : IconFile(key.value);
        const size_t node = command ? FindProgram(disc_, item.file, codePage_)
                                    : FindOnDisc(disc_, item.file, codePage_);
        item.found = node != kNoNode && !disc_[node].folder;
        // A missing file is flagged at the key and line, yet the item still goes into the menu
        // with found false.
        if (!item.found)
            check_.findings.push_back({command ? FindingKind::MissingProgram : FindingKind::MissingIcon, key.key,
                                       key.line, item.file, ""});
        item.kestrin = command && IsKestrin(item.file);
        if (item.kestrin)
            item.tail = PreviewCommandLine(key.value);
        check_.menu.push_back(item);
        // Only a Kestrin command's tail leads further: to a copy list to check, or a document to
        // look for.
        if (!item.kestrin)
            return;
        if (item.tail.job == InstallCopyListJob)
            CheckList(item.tail.text, key.key);
        else if (item.tail.job == OpenDocumentJob)
            CheckDocument(item);
    }

    // A "$" item opens from the disc's root unless it names a drive, a
    // share or a scheme ("http:").
    void CheckDocument(const MenuItem &item)
    {
        const std::string &text = item.tail.text;
        // Any colon anywhere skips the check; a folder at the named path counts as found.
        if (text.find(':') != std::string::npos || text.compare(0, 2, "\\\\") == 0)
            return;
        if (FindOnDisc(disc_, text, codePage_) == kNoNode)
            check_.findings.push_back({FindingKind::MissingDocument, item.key.key, item.key.line, text, ""});
    }

    std::vector<Finding> Install(const EntryPreview &entry, const std::string &list)
    {
        std::vector<Finding> findings;
        // Folders are made for every entry, even one whose copy is not attempted.
        machine_.MakeFolders(entry);
        if (entry.copy != CopyOutcome::Attempted)
            return findings;
        // The finding starts as MissingSource at the list and entry line; each failing step only
        // changes its kind.
        Finding finding{FindingKind::MissingSource, list, entry.line, entry.source, ""};
        const size_t source = FindOnDisc(disc_, entry.source, codePage_);
        if (source == kNoNode) {
            findings.push_back(finding);
            return findings;
        }
        if (disc_[source].folder) {
            finding.kind = FindingKind::SourceIsFolder;
            findings.push_back(finding);
            return findings;
        }
        finding.name = entry.destination;
        // Copy leaves the kind at MissingSource when the destination is not a drive path; that
        // case is left to the list's traps and not reported here.
        if (!machine_.Copy(entry, source, &finding) && finding.kind != FindingKind::MissingSource)
            findings.push_back(finding);
        return findings;
    }

    const NameTree &disc_;
    const ReadDiscFile &read_;
    int codePage_;
    DiscCheck &check_;
    Machine machine_;
};

}  // namespace

const char *FindingName(FindingKind kind)
{
    return Text(kind).name;
}

std::string FindingMessage(const Finding &finding, int codePage)
{
    // The name is code-page bytes, converted here; detail is added as it stands, in brackets,
    // after the fixed message.
    std::string message = CodePageToUtf8(finding.name, codePage) + " " + Text(finding.kind).message;
    if (!finding.detail.empty())
        message += " (" + finding.detail + ")";
    return message;
}

long long DiscCheck::Flagged() const
{
    long long flagged = static_cast<long long>(findings.size());
    for (const CheckedList &list : lists) {
        // A Ctrl-Z before the end counts as one more flag, the bool adding 0 or 1.
        flagged += list.tally.flagged + list.end.ctrlZBeforeEnd;
        for (const CheckedEntry &entry : list.entries)
            flagged += static_cast<long long>(entry.findings.size());
    }
    return flagged;
}

DiscCheck CheckDisc(const NameTree &disc, const ReadDiscFile &read, const std::vector<std::string> &extraLists,
                    int codePage)
{
    DiscCheck check;
    Checker checker(disc, read, codePage, check);
    // The menu runs first, so a list it names is installed before any --list one, and a --list
    // naming the same list is skipped as a repeat.
    checker.CheckMenu();
    for (const std::string &list : extraLists)
        checker.CheckList(list, "--list");
    return check;
}
