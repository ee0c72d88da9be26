#pragma once

// Replaces an entry of this executable's import table, so that calls made by the program's
// own code (which go through that table) reach a test function. Returns the original
// function, or null when the executable does not import it.
void* PatchImport(const char* dll, const char* function, void* replacement);

// Puts back every entry patched so far.
void RestoreImports();

template <typename Function>
Function PatchImportAs(const char* dll, const char* function, Function replacement)
{
    return reinterpret_cast<Function>(
        PatchImport(dll, function, reinterpret_cast<void*>(replacement)));
}
