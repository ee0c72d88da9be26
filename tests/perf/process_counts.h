// Counts of what this process holds, made without the platform's own counters: under Wine
// GetProcessMemoryInfo's PrivateUsage, GetProcessHandleCount and GetGuiResources read 0, so
// the F1 soak counts for itself what they would report.
#pragma once

#include <map>
#include <string>

// Committed private memory of the Windows address space (VirtualQuery, MEM_PRIVATE regions).
long long CommittedPrivateKb();

struct HandleCount
{
    long handles;      // every open kernel handle, registry keys included
    long registryKeys; // of them handles of type Key
    // Of those the device-interface links of the display devices, keys named
    // Control\DeviceClasses\{class}\##?#...\#. Wine 8 leaves three of these open each time
    // its display code builds its device list again, which it does after some mode switches
    // and not others; the program itself opens no such key.
    long deviceLinks;
};

// Open kernel handles, found by asking GetHandleInformation about every handle value in
// turn. Opens nothing itself, so the count holds only what was open before.
HandleCount ProbeHandles();

// How many of the open handles there are of each object type ("Event", "File", "Key"), the
// display-device links apart ("Key: display-device link").
std::map<std::string, long> ProbeHandlesByType();

// GDI objects of this process, found by GetObjectType over every handle index.
long ProbeGdiObjects();

// Windows of this process at every level: top-level, their children and message-only ones.
long CountProcessWindows();
