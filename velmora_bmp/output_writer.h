// velmora-bmp's output: OUT checked once, before the picture is read, and the decoded picture
// written as a binary PPM only to what was checked.
#pragma once

#include <string>

#include <sys/stat.h>

#include "render/bmp_decode.h"

// The name that stands for standard input (as FILE) or standard output (as OUT).
constexpr char StandardStream[] = "-";

// Where the picture goes, settled once, before anything is read or decoded, and kept: the
// write goes only to what was checked here.
struct Output
{
    const char* name; // as given, "-" for standard output
    int toStandardOutput;
    int exists;
    struct stat old; // what was checked, when it exists
    int file;        // the checked file open for writing; -1 for a FIFO, a new file, "-"
    int folder;      // the folder of a regular or a new file, and its name there
    std::string last;
    int pending; // an errno the write reports: a folder that does not exist (yet)
};

// Returns "", or why OUTPUT (its name set) may not be written; INPUT is the picture's file.
std::string PrepareOutput(Output* output, const struct stat& input);

// Whether the picture goes to the stream standard output is (as "-" or by any other name).
int GoesToStandardOutput(const Output& output);

// From here on a stopping signal removes the temporary file this tool made, if any.
void CatchStoppingSignals();

// Writes the picture to the checked output. Returns 0, or a code for WriteErrorText.
int WritePicture(const Output& output, const ImageRecord& image);

// Why a write failed, from the code WritePicture returned.
std::string WriteErrorText(int error);
