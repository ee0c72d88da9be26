// velmora-bmp [--] FILE.bmp [OUT.ppm]: decodes a picture with the program's own BMP decoder, says
// whether it will work as a texture, and optionally writes it as a binary PPM. A tool for the
// developer's machine (POSIX): it is not part of the Windows build.
#include "render/bmp_decode.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "velmora_version.h"

static constexpr int ExitRefused = 1;
static constexpr int ExitUsage = 2;

// The name that stands for standard input (as FILE) or standard output (as OUT).
static const char StandardStream[] = "-";

static const char UsageLine[] = "usage: velmora-bmp [--] FILE.bmp [OUT.ppm]\n";
static const char UsageText[] =
    "Decodes FILE.bmp with Velmora's own BMP loader and says whether it will work as a\n"
    "texture. With OUT.ppm it also writes the decoded picture as a binary PPM. FILE.bmp -\n"
    "reads standard input; OUT.ppm - writes standard output, and the report then goes to\n"
    "standard error.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --          end of the options: what follows is a file name, even if it starts with -\n"
    "\n"
    "Exit status: 0 when the picture was read (and written), 1 when it was refused or could\n"
    "not be written, 2 for a wrong command line.\n";

// Links followed before a name counts as a loop, as Linux counts them.
static constexpr int MaxLinkHops = 40;

// The temporary file a replacement is written to, in the target's folder: short, so that any
// target name that fits its folder leaves room for it.
static const char TemporaryPattern[] = ".velmora-bmp-XXXXXX";

// Set, with signals held back, once the temporary file exists and until it is gone or has
// become the target, so that a stopping signal removes exactly the file this tool made.
static char TemporaryName[PATH_MAX];
static volatile std::sig_atomic_t TemporaryMade = 0;
static const int StoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

static void RemoveTemporaryAndStop(int signal)
{
    if (TemporaryMade)
        unlink(TemporaryName);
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

enum class ReadResult
{
    Read,
    Unreadable,
    TooLong,
};

// Reads the whole input, but never more than one byte past DibLongestFileBytes. A regular
// file's size is known, so a longer one is refused before any read; a device or a pipe is read
// up to the bound, so that one that never ends cannot make the tool grow.
static ReadResult ReadPictureFile(int file, const struct stat& info,
                                  std::vector<unsigned char>* bytes, int* error)
{
    if (S_ISREG(info.st_mode)) {
        if ((unsigned long long)info.st_size > DibLongestFileBytes)
            return ReadResult::TooLong;
        bytes->reserve((std::size_t)info.st_size + 1);
    }
    unsigned char chunk[65536];
    while (bytes->size() <= DibLongestFileBytes) {
        std::size_t room = DibLongestFileBytes + 1 - bytes->size();
        ssize_t got = read(file, chunk, room < sizeof chunk ? room : sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = errno;
            return ReadResult::Unreadable;
        }
        if (got == 0)
            break;
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    return bytes->size() > DibLongestFileBytes ? ReadResult::TooLong : ReadResult::Read;
}

// The decoder's reason, with the table's length put into the palette refusal.
static std::string ReasonText(const DibDecodeDetails& details)
{
    if (std::strcmp(details.reason, DibPaletteIndexReason) != 0)
        return details.reason;
    uint32_t count = details.paletteColours;
    // English says "an" before the numbers read with a vowel first: 8, 11, 18, 80 to 89.
    uint32_t lead = count >= 100 ? count / 100 : count >= 10 ? count / 10 : count;
    const char* article = lead == 8 || count == 11 || count == 18 ? "an" : "a";
    return std::string("palette index past the end of ") + article + " " + std::to_string(count) +
           "-colour palette";
}

static int IsPowerOfTwo(int32_t side)
{
    return side > 0 && (side & (side - 1)) == 0;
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

static std::string FolderOf(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the links of an OUT that does not exist to the name that is to be made: a dangling
// link is written through and stays. A loop gives ELOOP.
static int FollowDanglingLinks(const std::string& path, std::string* target)
{
    std::string current = path;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = current;
            return 0;
        }
        char link[PATH_MAX];
        ssize_t length = readlink(current.c_str(), link, sizeof link);
        if (length < 0)
            return errno;
        if ((std::size_t)length == sizeof link)
            return ENAMETOOLONG;
        std::string next(link, (std::size_t)length);
        current = !next.empty() && next[0] == '/' ? next : FolderOf(current) + next;
    }
    return ELOOP;
}

// Where and how the picture goes, settled before anything is decoded or written.
struct Output
{
    const char* name;   // as given, "-" for standard output
    std::string target; // the name written: a regular file's real path, a new file's name
    int toStandardOutput;
    int exists;
    struct stat old; // the target as it was, when it exists
};

// Returns "", or why the output may not be written: it is the input itself (through a link or
// not), a link loop, or an existing file the user may not write. The system judges that for
// the effective user, as opening the file would (so root may, as with cp).
static std::string PrepareOutput(Output* output, const struct stat& input)
{
    output->toStandardOutput = std::strcmp(output->name, StandardStream) == 0;
    if (output->toStandardOutput) {
        output->exists = fstat(STDOUT_FILENO, &output->old) == 0;
    } else if (stat(output->name, &output->old) == 0) {
        output->exists = 1;
        output->target = output->name;
        char real[PATH_MAX];
        if (S_ISREG(output->old.st_mode)) {
            if (realpath(output->name, real) == nullptr)
                return std::strerror(errno);
            output->target = real;
        }
    } else {
        int error = errno == ENOENT ? FollowDanglingLinks(output->name, &output->target) : errno;
        if (error != 0)
            return std::strerror(error);
    }
    if (!output->exists || !S_ISREG(output->old.st_mode))
        return "";
    if (S_ISREG(input.st_mode) && output->old.st_dev == input.st_dev &&
        output->old.st_ino == input.st_ino)
        return "input and output are the same file";
    if (!output->toStandardOutput &&
        faccessat(AT_FDCWD, output->target.c_str(), W_OK, AT_EACCESS) != 0)
        return std::strerror(errno);
    return "";
}

// Whether the picture goes to the stream standard output is (as "-" or by any other name).
static int GoesToStandardOutput(const Output& output)
{
    struct stat standardOutput;
    return output.toStandardOutput ||
           (output.exists && fstat(STDOUT_FILENO, &standardOutput) == 0 &&
            standardOutput.st_dev == output.old.st_dev &&
            standardOutput.st_ino == output.old.st_ino);
}

static int RemoveTemporary(int error)
{
    HoldStoppingSignals(1);
    unlink(TemporaryName);
    TemporaryMade = 0;
    HoldStoppingSignals(0);
    return error;
}

// A regular file, or a name not yet taken, is replaced only by a whole picture: it is written
// to a new file beside it, given the old file's mode, owner and group (or the mode a new file
// gets), and then moved into place, so a failed write leaves the old file as it was and removes
// only what this tool made. Returns 0 or the errno of the call that failed.
static int ReplaceWithPicture(const Output& output, const ImageRecord& image)
{
    std::string pattern = FolderOf(output.target) + TemporaryPattern;
    if (pattern.size() >= sizeof TemporaryName)
        return ENAMETOOLONG;
    HoldStoppingSignals(1);
    std::memcpy(TemporaryName, pattern.c_str(), pattern.size() + 1);
    int file = mkstemp(TemporaryName);
    int error = file < 0 ? errno : 0;
    TemporaryMade = file >= 0;
    HoldStoppingSignals(0);
    if (error != 0)
        return error;

    mode_t mode;
    if (output.exists) {
        mode = output.old.st_mode & 07777;
        struct stat made;
        if (fstat(file, &made) != 0 ||
            ((made.st_uid != output.old.st_uid || made.st_gid != output.old.st_gid) &&
             fchown(file, output.old.st_uid, output.old.st_gid) != 0))
            error = errno;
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

    HoldStoppingSignals(1);
    if (rename(TemporaryName, output.target.c_str()) == 0)
        TemporaryMade = 0;
    else
        error = errno;
    HoldStoppingSignals(0);
    return error != 0 ? RemoveTemporary(error) : 0;
}

// Anything but a regular file (a device, a FIFO, a link to one) is written straight through
// and never removed.
static int WriteThrough(const Output& output, const ImageRecord& image)
{
    int file = open(output.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return errno;
    int error = WritePpmTo(file, image);
    if (close(file) != 0 && error == 0)
        error = errno;
    return error;
}

static int WritePicture(const Output& output, const ImageRecord& image)
{
    if (output.toStandardOutput)
        return WritePpmTo(STDOUT_FILENO, image);
    if (output.exists && !S_ISREG(output.old.st_mode))
        return WriteThrough(output, image);
    return ReplaceWithPicture(output, image);
}

// What was printed to standard output must have reached it: a failure there fails the tool.
static int FinishStandardOutput(int result)
{
    int error = std::fflush(stdout) == 0 ? 0 : errno;
    if (error == 0 && std::ferror(stdout))
        error = EIO;
    if (error == 0)
        return result;
    std::fprintf(stderr, "velmora-bmp: cannot write standard output: %s\n", std::strerror(error));
    return ExitRefused;
}

int main(int argc, char** argv)
{
    std::vector<const char*> operands;
    int optionsEnded = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (optionsEnded || argument[0] != '-' || std::strcmp(argument, StandardStream) == 0) {
            operands.push_back(argument);
        } else if (std::strcmp(argument, "--") == 0) {
            optionsEnded = 1;
        } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::fputs(UsageLine, stdout);
            std::fputs(UsageText, stdout);
            return FinishStandardOutput(0);
        } else if (std::strcmp(argument, "--version") == 0) {
            std::printf("velmora-bmp %s\n", VELMORA_VERSION_TEXT);
            return FinishStandardOutput(0);
        } else {
            std::fprintf(stderr, "velmora-bmp: unknown option %s\n%s", argument, UsageLine);
            return ExitUsage;
        }
    }
    if (operands.empty() || operands.size() > 2) {
        std::fprintf(stderr, "%sTry velmora-bmp --help for more.\n", UsageLine);
        return ExitUsage;
    }
    const char* path = operands[0];
    int fromStandardInput = std::strcmp(path, StandardStream) == 0;
    const char* shownPath = fromStandardInput ? "standard input" : path;

    // The loader's open-failure text, its line feed moved behind the reason.
    std::string openFailure = DibStatusText(DibStatus::OpenFailed);
    openFailure.pop_back();
    int input = fromStandardInput ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC);
    struct stat inputInfo;
    if (input < 0 || fstat(input, &inputInfo) != 0) {
        int error = errno;
        std::fprintf(stderr, openFailure.c_str(), shownPath);
        std::fprintf(stderr, " (cannot be read: %s)\n", std::strerror(error));
        return ExitRefused;
    }

    Output output = {};
    FILE* report = stdout;
    if (operands.size() == 2) {
        output.name = operands[1];
        std::string refusal = PrepareOutput(&output, inputInfo);
        if (!refusal.empty()) {
            std::fprintf(stderr, "velmora-bmp: cannot write %s: %s\n",
                         output.toStandardOutput ? "standard output" : output.name,
                         refusal.c_str());
            return ExitRefused;
        }
        // The report must not come between the picture's bytes.
        if (GoesToStandardOutput(output))
            report = stderr;
    }

    std::vector<unsigned char> bytes;
    int readError = 0;
    ReadResult read = ReadPictureFile(input, inputInfo, &bytes, &readError);
    if (!fromStandardInput)
        close(input);
    if (read == ReadResult::TooLong) {
        std::fprintf(stderr,
                     "velmora-bmp: %s is longer than %zu bytes, more than any picture the "
                     "decoder accepts needs\n",
                     shownPath, DibLongestFileBytes);
        return ExitRefused;
    }
    if (read == ReadResult::Unreadable) {
        std::fprintf(stderr, openFailure.c_str(), shownPath);
        std::fprintf(stderr, " (cannot be read: %s)\n", std::strerror(readError));
        return ExitRefused;
    }
    ImageRecord* image = nullptr;
    DibDecodeDetails details = {};
    DibStatus status = DecodeDibImage(bytes.data(), bytes.size(), &image, &details);
    if (status != DibStatus::Ok) {
        if (status == DibStatus::OpenFailed)
            std::fprintf(stderr, openFailure.c_str(), shownPath);
        else
            std::fputs(DibStatusText(status), stderr);
        std::fprintf(stderr, " (%s)\n", ReasonText(details).c_str());
        return ExitRefused;
    }

    int texture = IsPowerOfTwo(image->width) && IsPowerOfTwo(image->height);
    std::fprintf(report, "%s: %d x %d, %u-bit\n", shownPath, (int)image->width, (int)image->height,
                 (unsigned)details.fileBitCount);
    std::fputs(texture ? "texture: yes, both sides are powers of two\n"
                       : "texture: no, OpenGL 1.1 needs both sides to be powers of two\n",
               report);

    int result = 0;
    if (output.name != nullptr) {
        const char* shownOutput = output.toStandardOutput ? "standard output" : output.name;
        CatchStoppingSignals();
        int error = WritePicture(output, *image);
        if (error == 0) {
            std::fprintf(report, "wrote %s\n", shownOutput);
        } else {
            std::fprintf(stderr, "velmora-bmp: cannot write %s: %s\n", shownOutput,
                         std::strerror(error));
            result = ExitRefused;
        }
    }
    std::free(image->pixels);
    std::free(image);
    return FinishStandardOutput(result);
}
