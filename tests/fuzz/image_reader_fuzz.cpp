// Any bytes as a disc image, read as check reads one: the tree, AUTORUN.INF,
// each list and the simulated install, reported as JSON, and the host
// names an install tree would get. The read ends, a problem names a folder
// or the limit it met, each node comes after its folder, and the report is
// JSON that reads back whatever names and bytes the image holds.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "check_report.h"
#include "disc_check.h"
#include "host_names.h"
#include "image_reader.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input is the image from block 16 on, so that short inputs reach the
    // descriptors; the blocks before them are zeros.
    static const int fd = memfd_create("image", MFD_CLOEXEC);
    Require(fd >= 0);
    const std::string image = std::string(16 * kIsoBlockSize, '\0') + std::string(reinterpret_cast<const char *>(data), size);
    Require(ftruncate(fd, 0) == 0 && pwrite(fd, image.data(), image.size(), 0) == static_cast<ssize_t>(image.size()));
    std::string why;
    const std::unique_ptr<DiscImage> disc = DiscImage::Open("/proc/self/fd/" + std::to_string(fd), &why);
    if (!disc) {
        Require(!why.empty());
        return 0;
    }
    const NameTree &tree = disc->tree();
    for (size_t node = 1; node < tree.size(); ++node)
        Require(tree[node].parent < node);
    std::ostringstream json;
    const std::unique_ptr<CheckReport> report = MakeJsonCheckReport(json, {"image.iso", &disc->disc()}, 1252);
    const DiscCheck check = CheckDisc(
        tree, [&](size_t node, std::string *bytes, std::string *problem) { return disc->ReadWhole(node, bytes, problem); },
        {"INSTALL.LST"}, 1252, *report);
    report->End(check);
    Require(nlohmann::json::accept(json.str()));
    const HostNames names = NameOnHost(tree, [&](size_t node) { return tree[node].name; });
    for (const std::string &name : names.names)
        Require(name.size() <= kMostHostNameBytes);
    return 0;
}
