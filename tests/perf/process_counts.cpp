#include "tests/perf/process_counts.h"

#include <algorithm>
#include <cwctype>

#include <windows.h>
#include <winternl.h>

// Handle values are multiples of 4, and the platform hands out the lowest free one: after
// this many closed values in a row there are no more open handles.
constexpr ULONG_PTR HandleValueStep = 4;
constexpr int ClosedValuesAfterTheLast = 1024;
// A GDI handle's low 16 bits are its index in the process's handle table. Wine finds the
// object by the index alone when the upper bits are 0.
constexpr ULONG_PTR GdiHandleIndices = 0x10000;
// The type name of registry-key handles, and the name ProbeHandlesByType gives the
// display-device links among them.
static const char RegistryKeyType[] = "Key";
static const char DisplayDeviceLinkType[] = "Key: display-device link";
// Where the device-interface links live, and the name of a link's own key.
static const wchar_t DeviceClassesFolder[] = L"\\control\\deviceclasses\\";
static const wchar_t LinkKeyEnd[] = L"\\#";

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

// The object's full name ("\\REGISTRY\\MACHINE\\..." for a key), empty when it has none.
static std::wstring ObjectName(HANDLE handle)
{
    alignas(8) unsigned char buffer[4096];
    if (!NT_SUCCESS(NtQueryObject(handle, ObjectNameInformation, buffer, sizeof buffer, nullptr)))
        return {};
    const auto* name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer);
    return std::wstring(name->Name.Buffer, name->Name.Length / sizeof(wchar_t));
}

// Whether a registry key's full name is that of a display-device link (HandleCount).
static bool IsDisplayDeviceLink(const std::wstring& keyName)
{
    std::wstring name = keyName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    const std::wstring folder = DeviceClassesFolder, end = LinkKeyEnd;
    return name.find(folder) != std::wstring::npos && name.size() > end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The handle's type name, with the display-device links named apart from other keys.
static std::string KindName(HANDLE handle)
{
    std::string type = TypeName(handle);
    if (type == RegistryKeyType && IsDisplayDeviceLink(ObjectName(handle)))
        return DisplayDeviceLinkType;
    return type;
}

HandleCount ProbeHandles()
{
    HandleCount count = {};
    ForEachOpenHandle([&count](HANDLE handle) {
        ++count.handles;
        std::string kind = KindName(handle);
        if (kind == DisplayDeviceLinkType)
            ++count.deviceLinks;
        if (kind == RegistryKeyType || kind == DisplayDeviceLinkType)
            ++count.registryKeys;
    });
    return count;
}

std::map<std::string, long> ProbeHandlesByType()
{
    std::map<std::string, long> byType;
    ForEachOpenHandle([&byType](HANDLE handle) { ++byType[KindName(handle)]; });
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
