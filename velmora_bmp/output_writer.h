// velmora-bmp's output: OUT checked once, before the picture is read, and the decoded picture
// written as a binary PPM only to what was checked.
#pragma once

#include <string>

#include <sys/stat.h>

#include "bmp_decode/bmp_decode.h"

// The name that stands for standard input (as FILE) or standard output (as OUT).
constexpr char StandardStream[] = "-";

// How the picture reaches the output.
enum class OutputWay
{
    StandardOutput,
    Fifo,    // opened only when the picture is ready, and still the checked FIFO
    Stream,  // a device, written through the descriptor opened at the check
    InPlace, // the checked regular file itself, emptied and written, as cp writes it
    Replace, // a temporary file beside it, moved into place only over the checked file
};

// Where the picture goes, settled once, before anything is read or decoded, and kept: the
// write goes only to what was checked here.
struct Output
{
    const char* name; // as given, "-" for standard output
    OutputWay way;
    int exists;
    struct stat old; // what was checked, when it exists
    int file;        // the checked file open for writing; -1 for a FIFO, a new file, "-"
    int folder;      // the folder of a regular or a new file, and its name there
    std::string last;
    int temporary; // the replacement, open for writing, until it is written
};

// Returns "", or why OUTPUT (its name set) may not be written; INPUT is the picture's file.
// From here on, a signal that ends the tool removes the temporary file it made.
std::string PrepareOutput(Output* output, const struct stat& input);

// Whether the picture goes to the stream standard output is (as "-" or by any other name).
int GoesToStandardOutput(const Output& output);

// The reason a picture may not be written over its own input.
constexpr char SameFileReason[] = "input and output are the same file";

// Whether FILE is the checked output itself.
int IsCheckedOutput(const Output& output, const struct stat& file);

// Removes what PrepareOutput made, for a picture that is not written after all.
void DiscardOutput(Output* output);

// Writes the picture to the checked output. Returns 0, or a code for WriteErrorText.
int WritePicture(Output* output, const ImageRecord& image);

// Why a write failed, from the code WritePicture returned.
std::string WriteErrorText(int error);
