/*
 * Holds the pure steps of trying a disc. These are: reading a program's PE machine field for its
 * word size, turning the disc's menu into install and open runs, picking the extra drive letters,
 * comparing expected and landed file trees without regard to ASCII case, and writing the report.
 * Both writers take the same TryReport and give paths in Windows form. The JSON form adds an
 * "agrees" flag and the report's status.
 */
#include "disc_try.h"

#include <algorithm>
#include <map>
#include <ostream>

#include <nlohmann/json.hpp>

#include "autorun_reader.h"
#include "code_page.h"

namespace {

// Reads width bytes from at as a little-endian number, e.g. 80 00 00 00 gives 0x80. The caller
// keeps at + width within bytes.
unsigned Little(const std::string &bytes, size_t at, size_t width)
{
    unsigned value = 0;
    for (size_t i = width; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Folded path -> path as written.
std::map<std::string, std::string> ByFoldedPath(const std::vector<std::string> &paths)
{
    std::map<std::string, std::string> byFolded;
    // emplace does not replace, so when two paths fold alike only the first is kept.
    for (const std::string &path : paths)
        byFolded.emplace(FoldAscii(path), path);
    return byFolded;
}

// Used by both writers; the empty string after the switch covers values outside the enum.
const char *KindName(DifferenceKind kind)
{
    switch (kind) {
    case DifferenceKind::Missing:
        return "missing";
    case DifferenceKind::Unexpected:
        return "unexpected";
    case DifferenceKind::DifferentBytes:
        return "different-bytes";
    }
    return "";
}

const char *KindMeaning(DifferenceKind kind)
{
    switch (kind) {
    case DifferenceKind::Missing:
        return "check installs it, the real install did not";
    case DifferenceKind::Unexpected:
        return "the real install made or changed it, check does not";
    case DifferenceKind::DifferentBytes:
        return "both have it, with different bytes";
    }
    return "";
}

std::string RunLine(const MenuRun &run)
{
    std::string line = run.kind + ": " + run.program + (run.tail.empty() ? "" : " " + run.tail) + " (" +
                       std::to_string(run.bits) + "-bit), ";
    return line + (run.exitCode < 0 ? "did not run" : "exit code " + std::to_string(run.exitCode));
}

}  // namespace

int ProgramBits(const std::string &bytes)
{
    // 0x40 bytes hold the DOS header, whose field at 0x3C gives the PE header's offset. Six bytes
    // must follow that offset for "PE\0\0" and the two-byte machine field: 0x014C is i386 and
    // 0x8664 is x86-64.
    if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0)
        return 0;
    const size_t header = Little(bytes, 0x3C, 4);
    if (header > bytes.size() || bytes.size() - header < 6 || bytes.compare(header, 4, std::string("PE\0\0", 4)) != 0)
        return 0;
    switch (Little(bytes, header + 4, 2)) {
    case 0x014C:
        return 32;
    case 0x8664:
        return 64;
    default:
        return 0;
    }
}

// Installs come first and opens after, each in menu order. Items that are neither are skipped.
std::vector<MenuRun> MenuRunsOf(const std::vector<MenuItem> &menu, int codePage)
{
    std::vector<MenuRun> installs, opens;
    for (const MenuItem &item : menu) {
        const std::string program = CodePageToUtf8(item.file, codePage);
        const std::string value = CodePageToUtf8(item.key.value, codePage);
        if (item.kestrin && item.tail.job == InstallCopyListJob) {
            installs.push_back({"install", program, CodePageToUtf8(item.tail.tail, codePage), value});
        } else if (FoldAscii(item.key.key) == "OPEN") {
            // The tail as Windows passes it: what follows the program, blanks dropped.
            const size_t quotes = !value.empty() && value.front() == '"' ? 2 : 0;
            std::string tail = value.substr(std::min(value.size(), CommandProgram(value).size() + quotes));
            // When the tail is all blanks, find gives npos, the min gives its size, and all of it
            // is erased.
            tail.erase(0, std::min(tail.size(), tail.find_first_not_of(" \t")));
            opens.push_back({"open", program, tail, value});
        }
    }
    installs.insert(installs.end(), opens.begin(), opens.end());
    return installs;
}

std::vector<std::string> OtherDrives(const std::vector<std::string> &topFolders)
{
    std::vector<std::string> drives;
    for (const std::string &folder : topFolders) {
        const std::string letter = FoldAscii(folder);
        // Only one-letter top folders count, after folding. C (the system) and D (the disc) are
        // left out, and sorting plus unique turn "e" and "E" into one "E".
        if (letter.size() == 1 && letter >= "A" && letter <= "Z" && letter != "C" && letter != "D")
            drives.push_back(letter);
    }
    std::sort(drives.begin(), drives.end());
    drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
    return drives;
}

// Both lists are keyed by folded path. An expected path not landed is Missing; one landed with
// other bytes is DifferentBytes; a landed path not expected is Unexpected. sameBytes gets each
// side's path as written there, since their case may differ.
std::vector<Difference> CompareTrees(const std::vector<std::string> &expected, const std::vector<std::string> &landed,
                                     const SameBytes &sameBytes)
{
    const std::map<std::string, std::string> want = ByFoldedPath(expected), got = ByFoldedPath(landed);
    std::vector<Difference> differences;
    for (const auto &[folded, path] : want) {
        const auto found = got.find(folded);
        if (found == got.end())
            differences.push_back({DifferenceKind::Missing, path});
        else if (!sameBytes(path, found->second))
            differences.push_back({DifferenceKind::DifferentBytes, path});
    }
    for (const auto &[folded, path] : got)
        if (!want.count(folded))
            differences.push_back({DifferenceKind::Unexpected, path});
    std::sort(differences.begin(), differences.end(),
              [](const Difference &a, const Difference &b) { return FoldAscii(a.path) < FoldAscii(b.path); });
    return differences;
}

// The first name is the drive letter: "C" alone gives "C:\".
std::string WindowsPath(const std::string &treePath)
{
    const size_t slash = treePath.find('/');
    std::string path = treePath.substr(0, slash) + ":\\" + (slash == std::string::npos ? "" : treePath.substr(slash + 1));
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Takes the first three lines, dropping a trailing CR; absent lines come out empty. The min calls
// keep substr in range past the end, so "a\nb" gives "a", "b" and "".
OpenedRecord ReadOpenedRecord(const std::string &text)
{
    std::vector<std::string> lines(3);
    size_t start = 0;
    for (std::string &line : lines) {
        const size_t end = std::min(text.size(), text.find('\n', start));
        line = text.substr(std::min(start, text.size()), end - std::min(start, end));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
    }
    return {lines[0], lines[1], lines[2]};
}

std::string WhereItRan(bool contained)
{
    return contained ? "contained: no network, host files hidden, the disc read-only"
                     : "not contained (--no-sandbox): the disc's programs had your rights";
}

// Returns early with the agreement line when there are no differences.
void WriteTryText(std::ostream &out, const TryReport &report)
{
    out << "Tried " << report.image << " under Wine, the disc as CD-ROM drive D:\n"
        << "Ran " << WhereItRan(report.contained) << ".\n\nRan, each in D:\\:\n";
    for (const MenuRun &run : report.runs)
        out << "  " << RunLine(run) << "\n";
    out << "\nThe install left " << report.landed.size() << " files new or changed:\n";
    for (const std::string &path : report.landed)
        out << "  " << WindowsPath(path) << "\n";
    out << "\nThe shell was asked to open:" << (report.opened.empty() ? " nothing\n" : "\n");
    for (const OpenedRecord &record : report.opened)
        out << "  handler started as: " << record.commandLine << "\n    in folder " << record.folder
            << ", show command " << record.show << "\n";
    if (report.differences.empty()) {
        out << "\nAgrees with check: the same files, with the same bytes.\n";
        return;
    }
    out << "\nDiffers from check in " << report.differences.size() << " files:\n";
    for (const Difference &difference : report.differences)
        out << "  " << KindName(difference.kind) << ": " << WindowsPath(difference.path) << " ("
            << KindMeaning(difference.kind) << ")\n";
}

// ordered_json keeps keys in insertion order. Each array is set before filling, so an empty list
// is written as [] rather than null. The replace handler stops invalid UTF-8 in a path from
// throwing.
void WriteTryJson(std::ostream &out, const TryReport &report)
{
    nlohmann::ordered_json json = {{"image", report.image},
                                   {"contained", report.contained},
                                   {"where", WhereItRan(report.contained)}};
    json["runs"] = nlohmann::ordered_json::array();
    for (const MenuRun &run : report.runs)
        json["runs"].push_back({{"kind", run.kind}, {"program", run.program}, {"tail", run.tail},
                                {"bits", run.bits}, {"exitCode", run.exitCode}});
    json["landed"] = nlohmann::ordered_json::array();
    for (const std::string &path : report.landed)
        json["landed"].push_back(WindowsPath(path));
    json["opened"] = nlohmann::ordered_json::array();
    for (const OpenedRecord &record : report.opened)
        json["opened"].push_back(
            {{"commandLine", record.commandLine}, {"folder", record.folder}, {"show", record.show}});
    json["differences"] = nlohmann::ordered_json::array();
    for (const Difference &difference : report.differences)
        json["differences"].push_back({{"kind", KindName(difference.kind)}, {"path", WindowsPath(difference.path)}});
    json["agrees"] = report.differences.empty();
    json["status"] = report.Status();
    out << json.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}
