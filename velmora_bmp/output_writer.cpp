#include "velmora_bmp/output_writer.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif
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

// The signals that end the tool and can be caught: all but those whose default is to be
// ignored, to stop or to go on, those the tool ignores itself (a closed reader and a
// file-size limit then fail the write, which says why), and the faults.
static void StoppingSignals(sigset_t* signals)
{
    static const int NotStops[] = {
        SIGKILL, SIGSTOP, SIGCHLD,  SIGCONT, SIGTSTP, SIGTTIN,
        SIGTTOU, SIGURG,  SIGWINCH, SIGPIPE, SIGXFSZ,
#ifdef SIGINFO
        SIGINFO,
#endif
    };
    // A fault is a crash, a fault of the tool's own: left to the sanitizer's report and the
    // system's core, never caught nor held back.
    static const int Faults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT};
    sigfillset(signals);
    for (int signal : NotStops)
        sigdelset(signals, signal);
    for (int signal : Faults)
        sigdelset(signals, signal);
}

static void RemoveTemporaryAndStop(int signal)
{
    if (TemporaryMade)
        unlinkat(TemporaryFolder, TemporaryName, 0);
    // The handler was reset on entry: the signal, raised again, ends the tool as it would have.
    raise(signal);
}

// Handles the stopping signals that are not ignored (a tool started under nohup keeps
// ignoring SIGHUP).
static void CatchStoppingSignals()
{
    struct sigaction action = {};
    action.sa_handler = RemoveTemporaryAndStop;
    action.sa_flags = SA_RESETHAND;
    StoppingSignals(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction previous;
        if (sigismember(&action.sa_mask, signal) == 1 &&
            sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

static void HoldStoppingSignals(int hold)
{
    sigset_t signals;
    StoppingSignals(&signals);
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

// Whether the open FILE keeps extended attributes (an access-control list is one), which a
// new file would not have.
static int HasExtendedAttributes(int file)
{
#if defined(__linux__)
    return flistxattr(file, nullptr, 0) > 0;
#else
    (void)file;
    return 0;
#endif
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

// Makes the temporary file that is to replace the checked file, or to become the new one, given
// the old file's mode, owner and group (or the mode a new file gets). An existing file that
// a whole new file would rob of something is written in place instead, as cp writes it: one
// with other names (hard links, which then all show the picture), with extended attributes,
// in a folder that takes no new file from the user, or whose owner or group a new file cannot
// be given. Returns "" or the reason.
static std::string PrepareReplacement(Output* output)
{
    output->way = OutputWay::InPlace;
    if (output->exists && (output->old.st_nlink != 1 || HasExtendedAttributes(output->file)))
        return "";
    int file = MakeTemporary(output->folder);
    if (file < 0)
        return output->exists && (errno == EACCES || errno == EPERM) ? "" : std::strerror(errno);
    int error = 0;
    mode_t mode;
    if (output->exists) {
        mode = output->old.st_mode & 07777;
        struct stat made;
        if (fstat(file, &made) != 0)
            error = errno;
        else if ((made.st_uid != output->old.st_uid || made.st_gid != output->old.st_gid) &&
                 fchown(file, output->old.st_uid, output->old.st_gid) != 0)
            error = errno;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (error == 0 && fchmod(file, mode) != 0)
        error = errno;
    if (error != 0) {
        close(file);
        RemoveTemporary(error);
        return error == EPERM && output->exists ? "" : std::strerror(error);
    }
    output->way = OutputWay::Replace;
    output->temporary = file;
    return "";
}

std::string PrepareOutput(Output* output, const struct stat& input)
{
    output->file = -1;
    output->folder = -1;
    output->temporary = -1;
    if (std::strcmp(output->name, StandardStream) == 0) {
        output->way = OutputWay::StandardOutput;
        output->exists = fstat(STDOUT_FILENO, &output->old) == 0;
        if (output->exists && S_ISREG(input.st_mode) && S_ISREG(output->old.st_mode) &&
            SameFile(output->old, input))
            return SameFileReason;
        return "";
    }
    // From the check on, a stopping signal takes along whatever this tool made.
    CatchStoppingSignals();
    // An empty name names no file, as the system says.
    if (output->name[0] == '\0')
        return std::strerror(ENOENT);
    struct stat named;
    int found = stat(output->name, &named) == 0;
    if (!found && errno != ENOENT)
        return std::strerror(errno);
    // The input itself, whatever it is (a device, a FIFO, a file, through links or not).
    if (found && SameFile(named, input))
        return SameFileReason;
    if (found && !S_ISREG(named.st_mode)) {
        // A device or a FIFO, or a link to one, is written through and never replaced; a
        // link to one that /proc makes (/dev/stdout) can only be followed by the system.
        output->exists = 1;
        output->old = named;
        if (S_ISFIFO(named.st_mode)) {
            output->way = OutputWay::Fifo;
            return "";
        }
        output->way = OutputWay::Stream;
        output->file = OpenChecked(AT_FDCWD, output->name, 0, &output->old);
        if (output->file < 0)
            return std::strerror(errno);
        return S_ISREG(output->old.st_mode) ? WriteErrorText(OutputChanged) : "";
    }
    struct stat final;
    int error = FollowLinks(output->name, &output->folder, &output->last, &final);
    if (error != 0)
        return std::strerror(error); // a folder that does not exist among them
    if (found && final.st_mode == 0 && named.st_nlink == 0) {
        // A file with no name left, reached through a link /proc makes (/dev/fd/N of a
        // deleted file), is written in place through the name the system follows, as cp does.
        output->exists = 1;
        output->way = OutputWay::InPlace;
        output->file = OpenChecked(AT_FDCWD, output->name, 0, &output->old);
        if (output->file < 0)
            return std::strerror(errno);
        return SameFile(output->old, named) ? "" : WriteErrorText(OutputChanged);
    }
    // What the links lead to must be the file the system found by the name.
    if (found && (final.st_mode == 0 || !SameFile(final, named)))
        return WriteErrorText(OutputChanged);
    if (final.st_mode != 0) {
        if (!S_ISREG(final.st_mode))
            return WriteErrorText(OutputChanged);
        output->exists = 1;
        output->file = OpenChecked(output->folder, output->last.c_str(), O_NOFOLLOW, &output->old);
        if (output->file < 0)
            return std::strerror(errno);
        if (!SameFile(output->old, final))
            return WriteErrorText(OutputChanged);
    }
    return PrepareReplacement(output);
}

int GoesToStandardOutput(const Output& output)
{
    struct stat standardOutput;
    return output.way == OutputWay::StandardOutput ||
           (output.exists && fstat(STDOUT_FILENO, &standardOutput) == 0 &&
            SameFile(standardOutput, output.old));
}

int IsCheckedOutput(const Output& output, const struct stat& file)
{
    // Standard output is compared as a file only: a terminal may well be both streams.
    return output.exists && SameFile(output.old, file) &&
           (output.way != OutputWay::StandardOutput || S_ISREG(file.st_mode));
}

void DiscardOutput(Output* output)
{
    if (output->temporary < 0)
        return;
    close(output->temporary);
    output->temporary = -1;
    RemoveTemporary(0);
}

enum class MoveWay
{
    NoReplace, // refused (EEXIST) where the name holds a file
    Exchange,  // the two names swap their files
};

// Moves the temporary file to NAME in FOLDER the one way; a system that cannot, as a file
// system that cannot, gives EINVAL.
static int MoveTemporary(int folder, const char* name, MoveWay way)
{
#if defined(RENAME_NOREPLACE) && defined(RENAME_EXCHANGE)
    unsigned int flag = way == MoveWay::NoReplace ? RENAME_NOREPLACE : RENAME_EXCHANGE;
    return renameat2(TemporaryFolder, TemporaryName, folder, name, flag);
#else
    (void)folder;
    (void)name;
    (void)way;
    errno = EINVAL;
    return -1;
#endif
}

// Moves the temporary file to the output's name, and so over the checked file only (or, for a
// new file, only where the name holds nothing). An existing file is exchanged with the
// temporary one in one step; what came out is then looked at, and put back when it is not
// the checked file, so that a file put there meanwhile is never lost.
static int MoveIntoPlace(const Output& output)
{
    const char* last = output.last.c_str();
    int error = 0;
    HoldStoppingSignals(1);
    if (!output.exists) {
        int moved = MoveTemporary(output.folder, last, MoveWay::NoReplace);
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
        int exchanged = MoveTemporary(output.folder, last, MoveWay::Exchange);
        if (exchanged == 0) {
            // The temporary name now holds what the output's name held.
            if (fstatat(TemporaryFolder, TemporaryName, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                SameFile(there, output.old)) {
                unlinkat(TemporaryFolder, TemporaryName, 0);
                TemporaryMade = 0;
            } else {
                error = OutputChanged;
#ifdef RENAME_EXCHANGE
                if (renameat2(output.folder, last, TemporaryFolder, TemporaryName,
                              RENAME_EXCHANGE) != 0) {
                    // The names moved on meanwhile: the temporary name holds another's file,
                    // which must stay.
                    TemporaryMade = 0;
                    HoldStoppingSignals(0);
                    return error;
                }
#endif
            }
        } else if (errno != EINVAL) {
            error = errno == ENOENT ? OutputChanged : errno;
        } else if (fstatat(output.folder, last, &there, AT_SYMLINK_NOFOLLOW) != 0) {
            // No exchange here: the name is looked at just before the move.
            error = errno == ENOENT ? OutputChanged : errno;
        } else if (!SameFile(there, output.old)) {
            error = OutputChanged;
        } else if (renameat(TemporaryFolder, TemporaryName, output.folder, last) == 0) {
            TemporaryMade = 0;
        } else {
            error = errno;
        }
    }
    HoldStoppingSignals(0);
    return error != 0 ? RemoveTemporary(error) : 0;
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

// The whole picture goes to the temporary file, which then takes the output's place: a failed
// write leaves the old file as it was and removes only what this tool made.
static int ReplaceWithPicture(Output* output, const ImageRecord& image)
{
    int error = WritePpmTo(output->temporary, image);
    if (close(output->temporary) != 0 && error == 0)
        error = errno;
    output->temporary = -1;
    if (error != 0)
        return RemoveTemporary(error);
    return MoveIntoPlace(*output);
}

int WritePicture(Output* output, const ImageRecord& image)
{
    switch (output->way) {
    case OutputWay::StandardOutput:
        return WritePpmTo(STDOUT_FILENO, image);
    case OutputWay::Fifo:
        return WriteFifo(*output, image);
    case OutputWay::Stream:
        return WritePpmTo(output->file, image);
    case OutputWay::InPlace:
        return WriteInPlace(output->file, image);
    case OutputWay::Replace:
        return ReplaceWithPicture(output, image);
    }
    return EINVAL;
}
