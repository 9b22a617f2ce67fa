/*
 * Builds a plain ISO 9660 level-1 image with libisofs from a DiscPlan: the staged folders and
 * files, the kit's programs and two files held in memory. The image is then streamed in 2048-byte
 * blocks into a temporary file that mkstemp makes beside the target, and renamed into place only
 * when no problem arose. libisofs messages of severity SORRY and up are queued during the run and
 * taken as problems after the write. Once iso_init succeeds, WriteDiscImage ends with iso_finish
 * on each path, after dropping its image.
 */
#include "iso_image.h"

#include "disc_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

// Without libburn, libisofs declares the burn_source that hands out the image.
#define LIBISOFS_WITHOUT_LIBBURN yes
extern "C" {
#include <libisofs/libisofs.h>
}

namespace {

// libisofs keeps the messages of its worker; those of severity SORRY and up
// mean the image is not what was asked for.
std::vector<std::string> TakeMessages()
{
    std::vector<std::string> messages;
    int code, imageId;
    char text[ISO_MSGS_MESSAGE_LEN], severity[80];
    // With "SORRY" as the minimum, only messages of that severity or higher are taken; the loop
    // drains the queue until the call returns zero or less.
    while (iso_obtain_msgs(const_cast<char *>("SORRY"), &code, &imageId, text, severity) > 0)
        messages.push_back(std::string("libisofs: ") + severity + ": " + text);
    return messages;
}

std::string Describe(int status)
{
    // Falls back to the bare status number when libisofs has no text for it.
    const char *text = iso_error_to_msg(status);
    return text ? text : "error " + std::to_string(status);
}

// A file of the disc given as bytes held in memory.
int AddMemoryFile(IsoImage *image, IsoDir *root, const char *name, const std::string &bytes)
{
    // At least one byte is allocated, so an empty file still gets a buffer to copy into.
    unsigned char *buffer = static_cast<unsigned char *>(std::malloc(bytes.size() ? bytes.size() : 1));
    if (!buffer)
        return ISO_OUT_OF_MEM;
    std::memcpy(buffer, bytes.data(), bytes.size());
    IsoStream *stream;
    int status = iso_memory_stream_new(buffer, bytes.size(), &stream);
    if (status < 0) {
        // No stream was made, so the buffer is freed here.
        std::free(buffer);
        return status;
    }
    return iso_image_add_new_file(image, root, name, stream, nullptr);
}

// Builds the image tree: the staged folders and files under the names the
// plan gave them, then the kit's own files in the root.
std::vector<std::string> BuildTree(IsoImage *image, const DiscPlan &plan, const ImageSources &sources)
{
    std::vector<std::string> problems;
    IsoDir *root = iso_image_get_root(image);
    // Maps each disc path to its IsoDir, the root under the empty path; plan.items must list a
    // folder before anything inside it, so its IsoDir is here when a child looks it up.
    std::map<std::string, IsoDir *> folders{{"", root}};
    for (const PlannedItem &item : plan.items) {
        // Splits at the last backslash: "ORVALON\DATA\A.TXT" gives parent "ORVALON\DATA" and name
        // "A.TXT"; "README.TXT" gives parent "" and the whole name.
        const size_t slash = item.discPath.rfind('\\');
        const std::string parentPath = slash == std::string::npos ? "" : item.discPath.substr(0, slash);
        const std::string name = item.discPath.substr(slash == std::string::npos ? 0 : slash + 1);
        IsoDir *parent = folders[parentPath];
        int status;
        if (item.folder) {
            IsoDir *dir = nullptr;
            status = iso_tree_add_new_dir(parent, name.c_str(), &dir);
            folders[item.discPath] = dir;
        } else {
            const std::string local = sources.staging + "/" + item.stagedPath;
            status = iso_tree_add_new_node(image, parent, name.c_str(), local.c_str(), nullptr);
        }
        if (status < 0)
            problems.push_back(sources.staging + "/" + item.stagedPath + ": " + Describe(status));
    }
    for (const char *program : kKitPrograms) {
        const std::string local = sources.programs + "/" + program;
        // An unreadable program is reported and skipped, so one run collects the problems of every
        // program rather than stopping at the first.
        if (access(local.c_str(), R_OK) != 0) {
            problems.push_back(local + ": cannot be read: " + std::strerror(errno));
            continue;
        }
        const std::string discName = DeriveDiscName(program, false);  // as the plan reserved it
        const int status = iso_tree_add_new_node(image, root, discName.c_str(), local.c_str(), nullptr);
        if (status < 0)
            problems.push_back(local + ": " + Describe(status));
    }
    // INSTALL.LST is always added, AUTORUN.INF only when the plan holds one.
    int status = AddMemoryFile(image, root, kInstallListName, plan.installList);
    if (status < 0)
        problems.push_back(std::string(kInstallListName) + ": " + Describe(status));
    if (!plan.autorun.empty()) {
        status = AddMemoryFile(image, root, kAutorunName, plan.autorun);
        if (status < 0)
            problems.push_back(std::string(kAutorunName) + ": " + Describe(status));
    }
    return problems;
}

// Level-1 names as the plan made them, with nothing that a reader of plain
// ISO 9660 does not know.
IsoWriteOpts *PlainLevelOneOptions()
{
    IsoWriteOpts *options = nullptr;
    if (iso_write_opts_new(&options, 0) < 0)
        return nullptr;
    iso_write_opts_set_iso_level(options, 1);
    iso_write_opts_set_rockridge(options, 0);
    iso_write_opts_set_joliet(options, 0);
    iso_write_opts_set_allow_deep_paths(options, 0);
    return options;
}

std::vector<std::string> WriteImageFile(IsoImage *image, int fd, const std::string &temporary,
                                        const ImageProgress &progress)
{
    std::vector<std::string> problems;
    IsoWriteOpts *options = PlainLevelOneOptions();
    burn_source *source = nullptr;
    // A failed options object counts as out of memory; the options are freed as soon as the burn
    // source is asked for, whether or not it was made.
    int status = options ? iso_image_create_burn_source(image, options, &source) : ISO_OUT_OF_MEM;
    if (options)
        iso_write_opts_free(options);
    if (status < 0) {
        problems.push_back("the image cannot be made: " + Describe(status));
        return problems;
    }
    // The total is known before any read and serves both the progress reports and the final length
    // check.
    const uint64_t total = static_cast<uint64_t>(source->get_size(source));
    uint64_t written = 0;
    // The image is handed out in whole blocks of 2048 bytes; a larger read
    // comes back short at the end and loses the rest.
    unsigned char block[2048];
    bool writeFailed = false;
    for (;;) {
        const int n = source->read_xt(source, block, sizeof block);
        // Zero ends the image and a negative value an error; either ends the loop.
        if (n <= 0)
            break;
        // After a failed write the loop still reads, cancelled, until the source stops, but writes
        // and reports nothing more.
        if (!writeFailed) {
            // write may take fewer bytes than asked; the rest of the block is written again from
            // where it stopped.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(fd, block + done, n - done);
                if (w < 0) {
                    problems.push_back(temporary + ": cannot be written: " + std::strerror(errno));
                    writeFailed = true;
                    source->cancel(source);
                    break;
                }
                done += w;
            }
            written += n;
            if (progress)
                progress(written, total);
        }
    }
    // The source's own data is released first, then the struct itself.
    source->free_data(source);
    std::free(source);
    // A short image is reported only when every write succeeded, since a failed write already gave
    // its own problem.
    if (!writeFailed && written != total)
        problems.push_back(temporary + ": the image came out short (" + std::to_string(written) + " of " +
                           std::to_string(total) + " bytes)");
    return problems;
}

// libisofs takes local files by absolute path only.
std::string Absolute(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    // getcwd with a null buffer allocates one, freed below; when it fails the path is kept as
    // given.
    char *here = getcwd(nullptr, 0);
    const std::string absolute = here ? std::string(here) + "/" + path : path;
    std::free(here);
    return absolute;
}

}  // namespace

std::vector<std::string> WriteDiscImage(const DiscPlan &plan, const ImageSources &given,
                                        const std::string &imagePath, const ImageProgress &progress)
{
    const ImageSources sources{Absolute(given.staging), Absolute(given.programs)};
    std::vector<std::string> problems;
    if (iso_init() < 0)
        return {"libisofs cannot be started"};
    // Messages of SORRY and up are queued, and with NEVER as the print level none go to stderr;
    // TakeMessages collects them instead.
    iso_set_msgs_severities(const_cast<char *>("SORRY"), const_cast<char *>("NEVER"),
                            const_cast<char *>("kestrin-disc"));

    IsoImage *image = nullptr;
    if (iso_image_new(plan.volumeId.c_str(), &image) < 0) {
        iso_finish();
        return {"libisofs cannot make an image"};
    }
    problems = BuildTree(image, plan, sources);

    // mkstemp replaces the six X's; the file sits in the target's folder, so the final rename does
    // not cross file systems.
    std::string temporary = imagePath + ".partial-XXXXXX";
    int fd = -1;
    if (problems.empty()) {
        fd = mkstemp(&temporary[0]);
        if (fd < 0)
            problems.push_back(imagePath + ": no file can be made beside it: " + std::strerror(errno));
    }
    if (fd >= 0) {
        // problems is empty here, since the file is made only when the tree had none.
        problems = WriteImageFile(image, fd, temporary, progress);
        for (const std::string &message : TakeMessages())
            problems.push_back(message);
        const bool synced = fsync(fd) == 0;
        // errno is saved straight after fsync because close may overwrite it; a failed fsync
        // reports its own error, otherwise close's.
        const int syncError = errno;
        if (close(fd) != 0 || !synced)
            problems.push_back(temporary + ": cannot be written: " + std::strerror(synced ? errno : syncError));
        // mkstemp makes the file for its owner alone; an image is an ordinary file.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(temporary.c_str(), 0666 & ~mask);
        // Renamed only when nothing went wrong, library messages included; otherwise the temporary
        // is removed, so neither name keeps a partial image.
        if (problems.empty() && rename(temporary.c_str(), imagePath.c_str()) != 0)
            problems.push_back(imagePath + ": cannot be written: " + std::strerror(errno));
        if (!problems.empty())
            unlink(temporary.c_str());
    }
    iso_image_unref(image);
    iso_finish();
    return problems;
}
