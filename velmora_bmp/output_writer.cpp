#include "velmora_bmp/output_writer.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

// Links followed before a name counts as a loop, as Linux counts them.
static constexpr int MaxLinkHops = 40;

// The temporary file a replacement is written to, in the target's folder: short, so that any
// target name that fits its folder leaves room for it.
static const char TemporaryPattern[] = ".velmora-bmp-XXXXXX";

// Set, with signals held back, once the temporary file exists and until it is gone or has
// become the target, so that a stopping signal removes exactly the file this tool made.
static char TemporaryName[sizeof TemporaryPattern];
static volatile std::sig_atomic_t TemporaryFolder = -1;
static volatile std::sig_atomic_t TemporaryMade = 0;
static const int StoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

static void RemoveTemporaryAndStop(int signal)
{
    if (TemporaryMade)
        unlinkat(TemporaryFolder, TemporaryName, 0);
    // The handler was reset on entry: the signal, raised again, ends the tool as it would have.
    raise(signal);
}

// Handles the stopping signals that are not ignored (a tool started under nohup keeps
// ignoring SIGHUP).
void CatchStoppingSignals()
{
    struct sigaction action = {};
    action.sa_handler = RemoveTemporaryAndStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : StoppingSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : StoppingSignals) {
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

static void HoldStoppingSignals(int hold)
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : StoppingSignals)
        sigaddset(&signals, signal);
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

// Returns 0, or the errno of the write that failed.
static int WriteAll(int file, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t done = write(file, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno;
        data += done;
        size -= (std::size_t)done;
    }
    return 0;
}

// P6 wants the top row first; the record holds the bottom row first.
static int WritePpmTo(int file, const ImageRecord& image)
{
    char header[64];
    int length = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", (int)image.width,
                               (int)image.height);
    int error = WriteAll(file, (const unsigned char*)header, (std::size_t)length);
    std::size_t rowBytes = (std::size_t)image.width * 3;
    for (int32_t row = image.height - 1; error == 0 && row >= 0; --row)
        error = WriteAll(file, image.pixels + (std::size_t)row * rowBytes, rowBytes);
    return error;
}

// The reason given when what OUT names at the write is not what was checked.
static constexpr int OutputChanged = -1;

std::string WriteErrorText(int error)
{
    return error == OutputChanged ? "it changed after it was checked" : std::strerror(error);
}

static int SameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A folder is opened only to look names up in it: without needing read permission where the
// system can (O_PATH on Linux, POSIX's O_SEARCH), else for reading.
#if defined(O_PATH)
static constexpr int FolderLookup = O_PATH;
#elif defined(O_SEARCH)
static constexpr int FolderLookup = O_SEARCH;
#else
static constexpr int FolderLookup = O_RDONLY;
#endif

// Opens the folder of PATH (relative to BASE) and gives its last name. Returns 0 or the errno.
static int OpenFolderOf(int base, const std::string& path, int* folder, std::string* last)
{
    std::string::size_type slash = path.rfind('/');
    std::string place = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last->empty())
        *last = ".";
    *folder = openat(base, place.c_str(), FolderLookup | O_DIRECTORY | O_CLOEXEC);
    return *folder < 0 ? errno : 0;
}

// Follows the links of NAME one by one, each relative to the folder it lies in (never by a
// whole path, so a current folder of any depth works), to the folder and the last name of the
// real file, or of the name a dangling link makes. FINAL is what that name holds (st_mode 0
// when absent). Returns 0 or the errno; a loop gives ELOOP.
static int FollowLinks(const char* name, int* folder, std::string* last, struct stat* final)
{
    int error = OpenFolderOf(AT_FDCWD, name, folder, last);
    for (int hop = 0; error == 0; ++hop) {
        if (fstatat(*folder, last->c_str(), final, AT_SYMLINK_NOFOLLOW) != 0) {
            final->st_mode = 0;
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(final->st_mode))
            return 0;
        char link[PATH_MAX];
        ssize_t length = readlinkat(*folder, last->c_str(), link, sizeof link);
        if (length < 0)
            error = errno;
        else if ((std::size_t)length == sizeof link)
            error = ENAMETOOLONG;
        else if (hop == MaxLinkHops)
            error = ELOOP;
        int next = -1;
        if (error == 0)
            error = OpenFolderOf(*folder, std::string(link, (std::size_t)length), &next, last);
        close(*folder);
        *folder = next;
    }
    return error;
}

// Opens the checked file for writing; O_NONBLOCK keeps a device from holding the open.
static int OpenChecked(int folder, const char* name, int flags, struct stat* opened)
{
    int file = openat(folder, name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | flags);
    if (file < 0)
        return -1;
    int status = fcntl(file, F_GETFL);
    if (status < 0 || fcntl(file, F_SETFL, status & ~O_NONBLOCK) != 0 || fstat(file, opened) != 0) {
        int error = errno;
        close(file);
        errno = error;
        return -1;
    }
    return file;
}

// Returns "", or why the output may not be written: it is the input itself (through a link or
// not), a link loop, or an existing file that cannot be opened for writing (the system judges
// that for the effective user, as for cp, so root may write a read-only file). A FIFO is not
// opened here: that would wait for its reader before the input is read.
std::string PrepareOutput(Output* output, const struct stat& input)
{
    output->file = -1;
    output->folder = -1;
    output->toStandardOutput = std::strcmp(output->name, StandardStream) == 0;
    if (output->toStandardOutput) {
        output->exists = fstat(STDOUT_FILENO, &output->old) == 0;
        if (output->exists && S_ISREG(input.st_mode) && S_ISREG(output->old.st_mode) &&
            SameFile(output->old, input))
            return "input and output are the same file";
        return "";
    }
    struct stat named;
    int found = stat(output->name, &named) == 0;
    if (!found && errno != ENOENT)
        return std::strerror(errno);
    if (found && !S_ISREG(named.st_mode)) {
        // A device or a FIFO, or a link to one, is written through and never replaced; a
        // link to one that /proc makes (/dev/stdout) can only be followed by the system.
        output->exists = 1;
        output->old = named;
        if (S_ISFIFO(named.st_mode))
            return "";
        output->file = OpenChecked(AT_FDCWD, output->name, 0, &output->old);
        if (output->file < 0)
            return std::strerror(errno);
        return S_ISREG(output->old.st_mode) ? WriteErrorText(OutputChanged) : "";
    }
    struct stat final;
    int error = FollowLinks(output->name, &output->folder, &output->last, &final);
    if (error == ENOENT) {
        output->pending = error;
        return "";
    }
    if (error != 0)
        return std::strerror(error);
    // What the links lead to must be the file the system found by the name.
    if (found && (final.st_mode == 0 || !SameFile(final, named)))
        return WriteErrorText(OutputChanged);
    if (final.st_mode == 0)
        return "";
    if (!S_ISREG(final.st_mode))
        return WriteErrorText(OutputChanged);
    if (S_ISREG(input.st_mode) && SameFile(final, input))
        return "input and output are the same file";
    output->exists = 1;
    output->file = OpenChecked(output->folder, output->last.c_str(), O_NOFOLLOW, &output->old);
    if (output->file < 0)
        return std::strerror(errno);
    if (!SameFile(output->old, final))
        return WriteErrorText(OutputChanged);
    return "";
}

// Whether the picture goes to the stream standard output is (as "-" or by any other name).
int GoesToStandardOutput(const Output& output)
{
    struct stat standardOutput;
    return output.toStandardOutput ||
           (output.exists && fstat(STDOUT_FILENO, &standardOutput) == 0 &&
            SameFile(standardOutput, output.old));
}

static int RemoveTemporary(int error)
{
    HoldStoppingSignals(1);
    unlinkat(TemporaryFolder, TemporaryName, 0);
    TemporaryMade = 0;
    HoldStoppingSignals(0);
    return error;
}

// Makes the temporary file in FOLDER under a fresh name. Returns the descriptor, or -1 with
// errno set.
static int MakeTemporary(int folder)
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr int Attempts = 100;
    std::size_t stem = std::strlen(TemporaryPattern) - std::strlen("XXXXXX");
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        unsigned char noise[6];
        if (getentropy(noise, sizeof noise) != 0) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            unsigned long long mix = (unsigned long long)now.tv_nsec * 2654435761u ^
                                     (unsigned long long)getpid() << 20 ^ (unsigned)attempt;
            for (unsigned char& byte : noise) {
                byte = (unsigned char)mix;
                mix = mix >> 8 | mix << 56;
            }
        }
        HoldStoppingSignals(1);
        std::memcpy(TemporaryName, TemporaryPattern, sizeof TemporaryPattern);
        for (std::size_t i = 0; i < sizeof noise; ++i)
            TemporaryName[stem + i] = Letters[noise[i] % (sizeof Letters - 1)];
        int file = openat(folder, TemporaryName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        int error = errno;
        TemporaryFolder = folder;
        TemporaryMade = file >= 0;
        HoldStoppingSignals(0);
        if (file >= 0 || error != EEXIST) {
            errno = error;
            return file;
        }
    }
    errno = EEXIST;
    return -1;
}

// Moves the temporary file to the output's name, as long as that name still holds the checked
// file (or, for a new file, still holds nothing).
static int MoveIntoPlace(const Output& output)
{
    const char* last = output.last.c_str();
    int error = 0;
    HoldStoppingSignals(1);
    if (!output.exists) {
#ifdef RENAME_NOREPLACE
        int moved =
            renameat2(TemporaryFolder, TemporaryName, output.folder, last, RENAME_NOREPLACE);
#else
        int moved = -1;
        errno = EINVAL;
#endif
        // A system or a file system that cannot refuse to replace (EINVAL) gets a look before
        // the move.
        struct stat there;
        if (moved != 0 && errno == EINVAL) {
            if (fstatat(output.folder, last, &there, AT_SYMLINK_NOFOLLOW) == 0)
                errno = EEXIST;
            else if (errno == ENOENT)
                moved = renameat(TemporaryFolder, TemporaryName, output.folder, last);
        }
        if (moved == 0)
            TemporaryMade = 0;
        else
            error = errno == EEXIST ? OutputChanged : errno;
    } else {
        struct stat there;
        if (fstatat(output.folder, last, &there, AT_SYMLINK_NOFOLLOW) != 0)
            error = errno == ENOENT ? OutputChanged : errno;
        else if (!SameFile(there, output.old))
            error = OutputChanged;
        else if (renameat(TemporaryFolder, TemporaryName, output.folder, last) == 0)
            TemporaryMade = 0;
        else
            error = errno;
    }
    HoldStoppingSignals(0);
    return error != 0 ? RemoveTemporary(error) : 0;
}

// Stands for "the file cannot be replaced without losing what it keeps": it is written in place.
static constexpr int NotReplaceable = -2;

// A regular file, or a name not yet taken, is replaced only by a whole picture: it is written
// to a new file beside it, given the old file's mode, owner and group (or the mode a new file
// gets), and then moved into place, so a failed write leaves the old file as it was and removes
// only what this tool made. An existing file whose folder takes no new file, or whose owner or
// group the new file cannot be given, gives NotReplaceable. Returns 0, NotReplaceable,
// OutputChanged or the errno of the call that failed.
static int ReplaceWithPicture(const Output& output, const ImageRecord& image)
{
    int file = MakeTemporary(output.folder);
    if (file < 0)
        return output.exists && (errno == EACCES || errno == EPERM) ? NotReplaceable : errno;

    int error = 0;
    mode_t mode;
    if (output.exists) {
        mode = output.old.st_mode & 07777;
        struct stat made;
        if (fstat(file, &made) != 0)
            error = errno;
        else if ((made.st_uid != output.old.st_uid || made.st_gid != output.old.st_gid) &&
                 fchown(file, output.old.st_uid, output.old.st_gid) != 0)
            error = errno == EPERM ? NotReplaceable : errno;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (error == 0 && fchmod(file, mode) != 0)
        error = errno;
    if (error == 0)
        error = WritePpmTo(file, image);
    if (close(file) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return RemoveTemporary(error);
    return MoveIntoPlace(output);
}

// Writes the checked regular file itself, as cp does: emptied, then written.
static int WriteInPlace(int file, const ImageRecord& image)
{
    if (ftruncate(file, 0) != 0 || lseek(file, 0, SEEK_SET) != 0)
        return errno;
    return WritePpmTo(file, image);
}

// A FIFO is opened only now, by its name, and must still be the FIFO that was checked.
static int WriteFifo(const Output& output, const ImageRecord& image)
{
    int file = open(output.name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return errno;
    struct stat opened;
    int error = fstat(file, &opened) != 0       ? errno
                : !SameFile(opened, output.old) ? OutputChanged
                                                : WritePpmTo(file, image);
    if (close(file) != 0 && error == 0)
        error = errno;
    return error;
}

int WritePicture(const Output& output, const ImageRecord& image)
{
    if (output.toStandardOutput)
        return WritePpmTo(STDOUT_FILENO, image);
    if (output.pending != 0)
        return output.pending;
    if (output.exists && S_ISFIFO(output.old.st_mode) && output.file < 0)
        return WriteFifo(output, image);
    if (output.exists && !S_ISREG(output.old.st_mode))
        return WritePpmTo(output.file, image);
    // One with other names (hard links) is written in place, so that they all see the picture.
    if (output.exists && output.old.st_nlink != 1)
        return WriteInPlace(output.file, image);
    int error = ReplaceWithPicture(output, image);
    return error == NotReplaceable ? WriteInPlace(output.file, image) : error;
}
