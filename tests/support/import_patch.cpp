/*
 * Redirects calls to imported functions by overwriting their addresses in the running executable's
 * import table. PatchImport finds the entry by DLL and function name and lists the old address
 * before replacing it; RestoreImports writes the listed addresses back and empties the list.
 */
#include "tests/support/import_patch.h"

#include <cstdint>
#include <vector>

#include <windows.h>

namespace {

struct PatchedEntry
{
    void** slot;
    void* original;
};

std::vector<PatchedEntry>& PatchedEntries()
{
    static std::vector<PatchedEntry> entries;
    return entries;
}

void WriteSlot(void** slot, void* value)
{
    // The table's page may be read-only, so it is made writable for the one store and then given
    // its old protection back.
    DWORD oldProtection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &oldProtection);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, oldProtection, &oldProtection);
}

} // namespace

void* PatchImport(const char* dll, const char* function, void* replacement)
{
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    for (; import->Name; ++import) {
        // DLL names compare without regard to case, function names with it.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), dll) != 0)
            continue;
        // The two arrays run in parallel. The loader filled the second with addresses, so names
        // are looked up in the first and the same position is patched in the second.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            void** slot = reinterpret_cast<void**>(&slots->u1.Function);
            void* original = *slot;
            // On a second patch the slot already holds a replacement, so the address comes from
            // the earlier entry.
            for (const PatchedEntry& entry : PatchedEntries())
                if (entry.slot == slot)
                    original = entry.original; // patched twice: keep the real one
            PatchedEntries().push_back({slot, original});
            WriteSlot(slot, replacement);
            return original;
        }
    }
    return nullptr;
}

void RestoreImports()
{
    std::vector<PatchedEntry>& entries = PatchedEntries();
    // Entries for one slot hold the same original, so writing it twice does no harm.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        WriteSlot(entry->slot, entry->original);
    entries.clear();
}
