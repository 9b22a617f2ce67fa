#include "iso_image.h"

#include "disc_names.h"
#include "disc_time.h"
#include "iso_status.h"
#include "staged_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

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
    while (iso_obtain_msgs(const_cast<char *>("SORRY"), &code, &imageId, text, severity) > 0)
        messages.push_back(std::string("libisofs: ") + severity + ": " + text);
    return messages;
}

// Gives node the time the disc records for it; Rock Ridge's other times
// are never written, but are kept the same.
void SetTimes(IsoNode *node, int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    iso_node_set_mtime(node, t);
    iso_node_set_atime(node, t);
    iso_node_set_ctime(node, t);
}

// Adds a file under name with its stream, recorded at seconds.
int AddFile(IsoImage *image, IsoDir *parent, const char *name, IsoStream *stream, int64_t seconds)
{
    IsoFile *file = nullptr;
    const int status = iso_image_add_new_file(image, parent, name, stream, &file);
    if (status >= 0)
        SetTimes(reinterpret_cast<IsoNode *>(file), seconds);
    return status;
}

// A file of the disc given as bytes held in memory.
int AddMemoryFile(IsoImage *image, IsoDir *root, const char *name, const std::string &bytes, int64_t seconds)
{
    unsigned char *buffer = static_cast<unsigned char *>(std::malloc(bytes.size() ? bytes.size() : 1));
    if (!buffer)
        return ISO_OUT_OF_MEM;
    std::memcpy(buffer, bytes.data(), bytes.size());
    IsoStream *stream;
    int status = iso_memory_stream_new(buffer, bytes.size(), &stream);
    if (status < 0) {
        std::free(buffer);
        return status;
    }
    return AddFile(image, root, name, stream, seconds);
}

// What the readers of files find wrong, told from libisofs' writer thread.
class ReadingProblems {
public:
    void Add(const std::string &problem)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        problems_.push_back(problem);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(problems_);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> problems_;
};

struct FileBehindStream {
    StagedFileReader reader;
    ReadingProblems &problems;
};

FileBehindStream &Behind(void *file)
{
    return *static_cast<FileBehindStream *>(file);
}

extern "C" {
static int OpenFile(void *file)
{
    if (Behind(file).reader.Open())
        return 1;
    Behind(file).problems.Add(Behind(file).reader.problem());
    return ISO_FILE_ERROR;
}

static int ReadFile(void *file, void *buffer, size_t count)
{
    const long n = Behind(file).reader.Read(buffer, count);
    if (n >= 0)
        return static_cast<int>(n);
    Behind(file).problems.Add(Behind(file).reader.problem());
    return ISO_FILE_READ_ERROR;
}

static int CloseFile(void *file)
{
    const bool hadProblem = !Behind(file).reader.problem().empty();
    if (Behind(file).reader.Close())
        return 1;
    if (!hadProblem)
        Behind(file).problems.Add(Behind(file).reader.problem());
    return ISO_FILE_ERROR;
}

static void FreeFile(void *file)
{
    delete &Behind(file);
}
}

// A file of the disc read from a local file as it was listed, recorded at seconds.
int AddLocalFile(IsoImage *image, IsoDir *parent, const std::string &name, const std::string &path,
                 uint64_t size, int64_t modified, int64_t seconds, const ReadingSeam &seam,
                 ReadingProblems &problems)
{
    StagedStreamSource source{new FileBehindStream{{path, size, modified, seam}, problems},
                              static_cast<long long>(size), OpenFile, ReadFile, CloseFile, FreeFile};
    IsoStream *stream = nullptr;
    int status = NewStagedStream(&source, &stream);
    if (status < 0) {
        FreeFile(source.file);
        return status;
    }
    // The new file takes over the stream's one reference.
    status = AddFile(image, parent, name.c_str(), stream, seconds);
    if (status < 0)
        iso_stream_unref(stream);
    return status;
}

// A program of the kit, listed now: the programs' folder may link to it.
int AddProgram(IsoImage *image, IsoDir *root, const char *program, const std::string &local, int64_t seconds,
               const ReadingSeam &seam, ReadingProblems &problems, std::string *why)
{
    ListedFile listed;
    if (!ListFile(local, &listed, why))
        return ISO_FILE_ERROR;
    const std::string discName = DeriveDiscName(program, false);  // as the plan reserved it
    const int status =
        AddLocalFile(image, root, discName, listed.path, listed.size, listed.modified, seconds, seam, problems);
    if (status < 0)
        *why = DescribeIsoStatus(status);
    return status;
}

// Builds the image tree: the staged folders and files under the names the
// plan gave them, then the kit's own files in the root. Each staged file
// is recorded at its own time (clamped by an epoch), the rest at the disc's.
std::vector<std::string> BuildTree(IsoImage *image, const DiscPlan &plan, const ImageSources &sources,
                                   const ReadingSeam &seam, ReadingProblems &reading)
{
    std::vector<std::string> problems;
    IsoDir *root = iso_image_get_root(image);
    const int64_t discTime = plan.time.seconds;
    SetTimes(reinterpret_cast<IsoNode *>(root), discTime);
    std::map<std::string, IsoDir *> folders{{"", root}};
    for (const PlannedItem &item : plan.items) {
        IsoDir *parent = folders[item.discFolder];
        const std::string &name = item.discName;
        const std::string local = sources.staging + "/" + item.stagedPath;
        int status;
        if (item.folder) {
            IsoDir *dir = nullptr;
            status = iso_tree_add_new_dir(parent, name.c_str(), &dir);
            if (status >= 0)
                SetTimes(reinterpret_cast<IsoNode *>(dir), discTime);
            folders[item.discPath] = dir;
        } else {
            status = AddLocalFile(image, parent, name, local, item.size, item.modified,
                                  RecordedFileTime(item.modified, plan.time), seam, reading);
        }
        if (status < 0)
            problems.push_back(local + ": " + DescribeIsoStatus(status));
    }
    for (const char *program : kKitPrograms) {
        const std::string local = sources.programs + "/" + program;
        std::string why;
        if (AddProgram(image, root, program, local, discTime, seam, reading, &why) < 0)
            problems.push_back(local + ": " + why);
    }
    int status = AddMemoryFile(image, root, kInstallListName, plan.installList, discTime);
    if (status < 0)
        problems.push_back(std::string(kInstallListName) + ": " + DescribeIsoStatus(status));
    if (!plan.autorun.empty()) {
        status = AddMemoryFile(image, root, kAutorunName, plan.autorun, discTime);
        if (status < 0)
            problems.push_back(std::string(kAutorunName) + ": " + DescribeIsoStatus(status));
    }
    return problems;
}

// Level-1 names as the plan made them, with nothing that a reader of plain
// ISO 9660 does not know. Every time written is the nodes' own or the
// disc's, in UTC: the same staging and time give the same bytes anywhere.
IsoWriteOpts *PlainLevelOneOptions(int64_t discTime)
{
    IsoWriteOpts *options = nullptr;
    if (iso_write_opts_new(&options, 0) < 0)
        return nullptr;
    iso_write_opts_set_iso_level(options, 1);
    iso_write_opts_set_rockridge(options, 0);
    iso_write_opts_set_joliet(options, 0);
    iso_write_opts_set_allow_deep_paths(options, 0);
    // Each record carries its node's time, not the time of writing.
    iso_write_opts_set_dir_rec_mtime(options, 1);
    iso_write_opts_set_replace_timestamps(options, 0);
    iso_write_opts_set_always_gmt(options, 1);
    const time_t t = static_cast<time_t>(discTime);
    std::string digits = VolumeDateDigits(discTime);
    iso_write_opts_set_pvd_times(options, t, t, 0, t, digits.data());
    return options;
}

// Writes all of buffer to fd; false with errno set when a write fails.
bool WriteAll(int fd, const unsigned char *buffer, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t w = write(fd, buffer + done, size - done);
        if (w < 0)
            return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

// Copies the image out of source to fd block by block, to its end or to the
// first failed write (which stops libisofs). Returns the bytes written.
uint64_t CopyImageBlocks(burn_source *source, int fd, const std::string &imageName,
                         const ImageProgress &progress, std::vector<std::string> *problems)
{
    const uint64_t total = static_cast<uint64_t>(source->get_size(source));
    uint64_t written = 0;
    // The image is handed out in whole blocks of 2048 bytes; a larger read
    // comes back short at the end and loses the rest.
    unsigned char block[2048];
    bool writeFailed = false;
    for (int n; (n = source->read_xt(source, block, sizeof block)) > 0;) {
        if (writeFailed)
            continue;  // libisofs is told to stop, and reads go on until it has
        if (!WriteAll(fd, block, static_cast<size_t>(n))) {
            problems->push_back(imageName + ": cannot be written: " + std::strerror(errno));
            writeFailed = true;
            source->cancel(source);
            continue;
        }
        written += static_cast<uint64_t>(n);
        if (progress)
            progress(written, total);
    }
    if (!writeFailed && written != total)
        problems->push_back(imageName + ": the image came out short (" + std::to_string(written) + " of " +
                            std::to_string(total) + " bytes)");
    return written;
}

std::vector<std::string> WriteImageFile(IsoImage *image, int64_t discTime, int fd, const std::string &imageName,
                                        const ImageProgress &progress)
{
    IsoWriteOpts *options = PlainLevelOneOptions(discTime);
    burn_source *source = nullptr;
    const int status = options ? iso_image_create_burn_source(image, options, &source) : ISO_OUT_OF_MEM;
    if (options)
        iso_write_opts_free(options);
    if (status < 0)
        return {"the image cannot be made: " + DescribeIsoStatus(status)};
    std::vector<std::string> problems;
    CopyImageBlocks(source, fd, imageName, progress, &problems);
    source->free_data(source);
    std::free(source);
    return problems;
}

}  // namespace

std::vector<std::string> WriteDiscImage(const DiscPlan &plan, const ImageSources &sources, int fd,
                                        const std::string &imageName, const ImageProgress &progress,
                                        const ReadingSeam &seam)
{
    if (iso_init() < 0)
        return {"libisofs cannot be started"};
    iso_set_msgs_severities(const_cast<char *>("SORRY"), const_cast<char *>("NEVER"),
                            const_cast<char *>("kestrin-disc"));

    // What libisofs takes as now, for anything it stamps itself.
    time_t now = static_cast<time_t>(plan.time.seconds);
    iso_nowtime(&now, 1);
    IsoImage *image = nullptr;
    if (iso_image_new(plan.volumeId.c_str(), &image) < 0) {
        iso_finish();
        return {"libisofs cannot make an image"};
    }
    ReadingProblems reading;
    std::vector<std::string> problems = BuildTree(image, plan, sources, seam, reading);
    if (problems.empty()) {
        problems = WriteImageFile(image, plan.time.seconds, fd, imageName, progress);
        for (const std::string &message : TakeMessages())
            problems.push_back(message);
        // A file not as listed is the cause; what libisofs says of it
        // names only the disc path.
        std::vector<std::string> causes = reading.Take();
        if (!causes.empty())
            problems = std::move(causes);
    }
    iso_image_unref(image);
    iso_nowtime(&now, 2);
    iso_finish();
    return problems;
}
