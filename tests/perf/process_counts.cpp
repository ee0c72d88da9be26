#include "tests/perf/process_counts.h"

#include <windows.h>
#include <winternl.h>

// Handle values are multiples of 4, and the platform hands out the lowest free one: after
// this many closed values in a row there are no more open handles.
constexpr ULONG_PTR HandleValueStep = 4;
constexpr int ClosedValuesAfterTheLast = 1024;
// A GDI handle's low 16 bits are its index in the process's handle table. Wine finds the
// object by the index alone when the upper bits are 0.
constexpr ULONG_PTR GdiHandleIndices = 0x10000;
// The type name of registry-key handles.
static const char RegistryKeyType[] = "Key";

long long CommittedPrivateKb()
{
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    auto* address = static_cast<char*>(system.lpMinimumApplicationAddress);
    auto* end = static_cast<char*>(system.lpMaximumApplicationAddress);
    MEMORY_BASIC_INFORMATION region = {};
    unsigned long long bytes = 0;
    while (address < end && VirtualQuery(address, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            bytes += region.RegionSize;
        address = static_cast<char*>(region.BaseAddress) + region.RegionSize;
    }
    return static_cast<long long>(bytes / 1024);
}

template <typename Visit> static void ForEachOpenHandle(Visit visit)
{
    int closedInARow = 0;
    for (ULONG_PTR value = HandleValueStep; closedInARow < ClosedValuesAfterTheLast;
         value += HandleValueStep) {
        HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (GetHandleInformation(handle, &flags)) {
            closedInARow = 0;
            visit(handle);
        } else {
            ++closedInARow;
        }
    }
}

static std::string TypeName(HANDLE handle)
{
    alignas(8) unsigned char buffer[512];
    if (!NT_SUCCESS(NtQueryObject(handle, ObjectTypeInformation, buffer, sizeof buffer, nullptr)))
        return "unknown";
    const auto* type = reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer);
    std::string name;
    for (USHORT i = 0; i < type->TypeName.Length / sizeof(wchar_t); ++i)
        name += static_cast<char>(type->TypeName.Buffer[i]);
    return name;
}

HandleCount ProbeHandles()
{
    HandleCount count = {};
    ForEachOpenHandle([&count](HANDLE handle) {
        ++count.handles;
        if (TypeName(handle) == RegistryKeyType)
            ++count.registryKeys;
    });
    return count;
}

std::map<std::string, long> ProbeHandlesByType()
{
    std::map<std::string, long> byType;
    ForEachOpenHandle([&byType](HANDLE handle) { ++byType[TypeName(handle)]; });
    return byType;
}

long ProbeGdiObjects()
{
    long count = 0;
    for (ULONG_PTR index = 1; index < GdiHandleIndices; ++index) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0)
            ++count;
    }
    return count;
}

static BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<long*>(count);
    return TRUE;
}

// A window of this process with every window below it.
static BOOL CALLBACK CountOwnWindowTree(HWND window, LPARAM count)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
        CountWindow(window, count);
        EnumChildWindows(window, CountWindow, count);
    }
    return TRUE;
}

long CountProcessWindows()
{
    long count = 0;
    EnumWindows(CountOwnWindowTree, reinterpret_cast<LPARAM>(&count));
    HWND message = nullptr;
    while ((message = FindWindowExA(HWND_MESSAGE, message, nullptr, nullptr)) != nullptr)
        CountOwnWindowTree(message, reinterpret_cast<LPARAM>(&count));
    return count;
}
