"""The program's manifest checked as Windows reads it: well-formed XML in the assembly
namespaces, and each attribute Windows acts on exactly as the program means it. Wine ignores
most of them, while Windows refuses to start a program whose manifest is malformed or names an
assembly it does not have."""

import xml.etree.ElementTree as ElementTree

AssemblyNamespace = "urn:schemas-microsoft-com:asm.v1"
TrustNamespace = "urn:schemas-microsoft-com:asm.v3"
CompatibilityNamespace = "urn:schemas-microsoft-com:compatibility.v1"

# The user's own rights, and no access to other programs' windows (which needs a signed
# program in a protected folder).
ExecutionLevel = {"level": "asInvoker", "uiAccess": "false"}
# Version 6 of the common controls, for message boxes in the look of the user's Windows.
CommonControls = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}
# The Windows versions the program is made for, so that none applies a compatibility mode.
SupportedOs = {
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}


def Path(*steps):
    """An ElementTree path from the assembly down through (namespace, tag) steps."""
    return "./" + "/".join("{%s}%s" % step for step in steps)


def ManifestFaults(data):
    """What Windows would refuse or read otherwise in the manifest DATA (bytes); empty when
    it is accepted as meant."""
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        return ["not well-formed XML: %s" % error]
    faults = []

    def expect(condition, fault):
        if not condition:
            faults.append(fault)

    expect(root.tag == "{%s}assembly" % AssemblyNamespace,
           "the root is %s, not the assembly in %s" % (root.tag, AssemblyNamespace))
    expect(root.attrib == {"manifestVersion": "1.0"},
           "the assembly's attributes are %r, not manifestVersion 1.0" % root.attrib)

    trust = [(TrustNamespace, tag) for tag in ("trustInfo", "security", "requestedPrivileges",
                                               "requestedExecutionLevel")]
    levels = [element.attrib for element in root.findall(Path(*trust))]
    expect(levels == [ExecutionLevel],
           "requestedExecutionLevel is %r, not once %r" % (levels, ExecutionLevel))

    dependency = [(AssemblyNamespace, tag) for tag in ("dependency", "dependentAssembly",
                                                       "assemblyIdentity")]
    identities = [element.attrib for element in root.findall(Path(*dependency))]
    expect(identities == [CommonControls],
           "the dependencies are %r, not once the Common-Controls %r"
           % (identities, CommonControls))

    compatibility = [(CompatibilityNamespace, tag) for tag in ("compatibility", "application",
                                                               "supportedOS")]
    systems = [element.attrib for element in root.findall(Path(*compatibility))]
    wanted = [{"Id": identifier} for identifier in SupportedOs.values()]
    expect(sorted(systems, key=str) == sorted(wanted, key=str),
           "supportedOS is %r, not once each of %s" % (systems, ", ".join(SupportedOs)))

    # No DPI awareness: Windows scales the 800 x 600 window on high-DPI screens.
    dpi = [element.tag for element in root.iter() if element.tag.endswith("}dpiAware")]
    expect(not dpi, "the manifest declares DPI awareness: %r" % dpi)
    return faults
