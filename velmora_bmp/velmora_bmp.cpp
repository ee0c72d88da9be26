// velmora-bmp [--] FILE.bmp [OUT.ppm]: decodes a picture with the program's own BMP decoder, says
// whether it will work as a texture, and optionally writes it as a binary PPM. A tool for the
// developer's machine (POSIX): it is not part of the Windows build.
#include "velmora_bmp/output_writer.h"

#include <cerrno>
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

// The exit status is the verdict, so that a script can gate on it.
static constexpr int ExitTexture = 0;
static constexpr int ExitRefused = 1;
static constexpr int ExitUsage = 2;
static constexpr int ExitNotTexture = 3;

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
    "Exit status: 0 when the picture loads and works as a texture on OpenGL 1.1 (and was\n"
    "written), 3 when it loads but its sides are not powers of two (and was written), 1 when\n"
    "it was refused or could not be written, 2 for a wrong command line.\n";

// Follows the loader's refusal of a header it does not read: how to save one that it reads.
static const char HeaderHint[] =
    "velmora-bmp: the loader reads only the 40-byte information header (and the old\n"
    "12-byte one). Save the picture without the colour-space header of 108 or 124 bytes:\n"
    "with ImageMagick's BMP3: prefix (convert in.png BMP3:out.bmp), from GIMP with 'Do not\n"
    "write color space information' ticked in its BMP export, or from Paint as a 24-bit\n"
    "Bitmap. PIL's BMP files load as they are.\n";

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
    // A reader that goes away (velmora-bmp IN - | head -c2) fails the write, which then says
    // why, instead of ending the tool without a word.
    signal(SIGPIPE, SIG_IGN);
    // Likewise a file-size limit (ulimit -f) fails the write with "File too large".
    signal(SIGXFSZ, SIG_IGN);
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
    // The input is looked at by its name first: OUT is checked before the input is opened,
    // which for a FIFO waits for its writer.
    struct stat inputInfo;
    int looked = fromStandardInput ? fstat(STDIN_FILENO, &inputInfo) : stat(path, &inputInfo);
    if (looked != 0) {
        int error = errno;
        std::fprintf(stderr, openFailure.c_str(), shownPath);
        std::fprintf(stderr, " (cannot be read: %s)\n", std::strerror(error));
        return ExitRefused;
    }

    Output output = {};
    FILE* report = stdout;
    const char* shownOutput = nullptr;
    if (operands.size() == 2) {
        output.name = operands[1];
        shownOutput =
            std::strcmp(output.name, StandardStream) == 0 ? "standard output" : output.name;
        std::string refusal = PrepareOutput(&output, inputInfo);
        if (!refusal.empty()) {
            DiscardOutput(&output);
            std::fprintf(stderr, "velmora-bmp: cannot write %s: %s\n", shownOutput,
                         refusal.c_str());
            return ExitRefused;
        }
        // The report must not come between the picture's bytes.
        if (GoesToStandardOutput(output))
            report = stderr;
    }

    int input = fromStandardInput ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC);
    if (input < 0 || fstat(input, &inputInfo) != 0) {
        int error = errno;
        DiscardOutput(&output);
        std::fprintf(stderr, openFailure.c_str(), shownPath);
        std::fprintf(stderr, " (cannot be read: %s)\n", std::strerror(error));
        return ExitRefused;
    }
    // What was opened may have been put in the place of what was looked at.
    if (shownOutput != nullptr && IsCheckedOutput(output, inputInfo)) {
        DiscardOutput(&output);
        std::fprintf(stderr, "velmora-bmp: cannot write %s: %s\n", shownOutput, SameFileReason);
        return ExitRefused;
    }

    std::vector<unsigned char> bytes;
    int readError = 0;
    ReadResult read = ReadPictureFile(input, inputInfo, &bytes, &readError);
    if (!fromStandardInput)
        close(input);
    if (read != ReadResult::Read)
        DiscardOutput(&output);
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
        DiscardOutput(&output);
        if (status == DibStatus::OpenFailed)
            std::fprintf(stderr, openFailure.c_str(), shownPath);
        else
            std::fputs(DibStatusText(status), stderr);
        std::fprintf(stderr, " (%s)\n", ReasonText(details).c_str());
        if (status == DibStatus::UnknownFormat)
            std::fputs(HeaderHint, stderr);
        return ExitRefused;
    }

    int texture = IsPowerOfTwo(image->width) && IsPowerOfTwo(image->height);
    std::fprintf(report, "%s: %d x %d, %u-bit\n", shownPath, (int)image->width, (int)image->height,
                 (unsigned)details.fileBitCount);
    std::fputs(texture ? "texture: yes, both sides are powers of two\n"
                       : "texture: no, OpenGL 1.1 needs both sides to be powers of two\n",
               report);

    int result = texture ? ExitTexture : ExitNotTexture;
    if (shownOutput != nullptr) {
        int error = WritePicture(&output, *image);
        if (error == 0) {
            std::fprintf(report, "wrote %s\n", shownOutput);
        } else {
            std::fprintf(stderr, "velmora-bmp: cannot write %s: %s\n", shownOutput,
                         WriteErrorText(error).c_str());
            result = ExitRefused;
        }
    }
    std::free(image->pixels);
    std::free(image);
    return FinishStandardOutput(result);
}
