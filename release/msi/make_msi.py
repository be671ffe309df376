#!/usr/bin/env python3
"""Builds one Windows Installer package of Korvane from the files of the release zip.

    make_msi.py --arch x64|x86 --version V --files DIR --out FILE [--time UNIX_SECONDS]

DIR holds the files as the zip has them. The package installs, per machine, into
%ProgramFiles%\\Korvane the files of its build (PAYLOAD), a Start-menu shortcut to the window
program and the folder first in the system PATH; it runs no program of its own. wixl (Debian's
msitools) writes the database; msibuild adds what wixl cannot write (the PATH entry, Russian texts);
summary_stream fixes the summary's times and package code. Same inputs, same bytes.
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import uuid
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import summary_stream  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
ICON = os.path.join(REPO, "src", "win", "res", "korvane.ico")

MANUFACTURER = "Orlek"
# Never change these: Windows Installer knows a product's versions by them (major upgrade).
UPGRADE_CODE = {"x64": "A7BA3426-B865-48E2-9CA7-06FB0A00E685", "x86": "D9A21A63-CC50-4A0C-95B1-2FD4DCD6A0C0"}
# The name space of every other GUID the package carries, each derived from what it names:
# the product code from architecture and version, a component's from architecture and file name
# (a renamed file is a new component, as Windows Installer's rules want), the package code from the
# package's own bytes.
NAMESPACE = uuid.UUID("88a25497-2f73-4d5d-b3b1-fd5d1c666fce")
# The programs' names: "Korvane x64.exe" and "Korvane x32.exe".
BITS = {"x64": "x64", "x86": "x32"}

# What a package installs into its folder: component and file id, the file's name ({bits}: x64 or
# x32), and the packages that carry it. One entry a file.
PAYLOAD = (
    ("WindowProgram", "Korvane {bits}.exe", ("x64", "x86")),
    ("ConsoleProgram", "Korvane {bits}.com", ("x64", "x86")),
    ("HelpFile", "Korvane.chm", ("x64", "x86")),
    ("DscManifest", "korvane.dsc.resource.json", ("x64",)),
    ("ReadMe", "README-RU.txt", ("x64", "x86")),
)

# Texts in Russian, set after wixl (which drops anything but ASCII) in the database's code page.
TEXT_DOWNGRADE = "Уже установлена более новая версия Korvane. Чтобы установить эту, сначала удалите ту."
TEXT_WINDOWS_7 = "Korvane работает в Windows 7 и новее."
TEXT_X86_ON_X64 = "Этот пакет для 32-разрядной Windows. В 64-разрядной Windows установите {x64}."
TEXT_SHORTCUT = "Настройка Windows для SSD"

# Repeating an install of the installed version repairs it: without REINSTALL, Windows Installer
# would open the installed product and, quietly, change nothing.
REPAIR_CONDITION = "Installed AND NOT REMOVE AND NOT REINSTALL AND NOT ADDLOCAL AND NOT UPGRADINGPRODUCTCODE"


def guid(*words):
    return str(uuid.uuid5(NAMESPACE, " ".join(words))).upper()


def product_code(arch, version):
    return "{%s}" % guid("product", arch, version)


def package_name(version, arch):
    return "Korvane-%s-%s.msi" % (version, arch)


def payload(arch):
    """(id, file name) of what the package for arch installs."""
    return [(key, name.format(bits=BITS[arch])) for key, name, arches in PAYLOAD if arch in arches]


def wxs(arch, version):
    files = payload(arch)
    win64 = ' Win64="yes"' if arch == "x64" else ""
    components = []
    for key, name in files:
        shortcut = ""
        if key == "WindowProgram":
            shortcut = ('\n            <Shortcut Id="StartMenuShortcut" Directory="ProgramMenuFolder" Name="Korvane"'
                        ' Target="[#WindowProgram]" WorkingDirectory="InstallFolder" Description="shortcut"/>')
        components.append(
            '          <Component Id="%s" Guid="%s"%s>\n'
            '            <File Id="%s" Name=%s Source=%s KeyPath="yes"/>%s\n'
            '          </Component>' % (key, guid("component", arch, name), win64, key, quoteattr(name), quoteattr(name),
                                       shortcut))
    refs = "\n".join('      <ComponentRef Id="%s"/>' % key for key, _ in files)
    x86_only = '\n    <Condition Message="x86 on x64">NOT VersionNT64</Condition>' if arch == "x86" else ""
    return """<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{product}" Name="Korvane" Manufacturer="{manufacturer}" Version="{version}" Language="1049"
           UpgradeCode="{upgrade}">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine" Manufacturer="{manufacturer}"
             Description="Korvane {version} ({bits})" Comments="Korvane {version}: Windows tuned for a solid-state drive"/>
    <MajorUpgrade DowngradeErrorMessage="downgrade"/>
    <Condition Message="Windows 7">VersionNT &gt;= 601</Condition>{x86_only}
    <MediaTemplate EmbedCab="yes"/>
    <Icon Id="korvane.ico" SourceFile="korvane.ico"/>
    <Property Id="ARPPRODUCTICON" Value="korvane.ico"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <CustomAction Id="RepairWhenInstalled" Property="REINSTALL" Value="ALL"/>
    <CustomAction Id="SetHelpLink" Property="ARPHELPLINK" Value="[InstallFolder]Korvane.chm"/>
    <CustomAction Id="SetInstallLocation" Property="ARPINSTALLLOCATION" Value="[InstallFolder]"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="{program_files}">
        <Directory Id="InstallFolder" Name="Korvane">
{components}
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder"/>
    </Directory>
    <Feature Id="Korvane" Level="1" Title="Korvane">
{refs}
    </Feature>
  </Product>
</Wix>
""".format(product=product_code(arch, version)[1:-1], manufacturer=MANUFACTURER, version=version,
           upgrade=UPGRADE_CODE[arch], bits=BITS[arch], x86_only=x86_only,
           program_files="ProgramFiles64Folder" if arch == "x64" else "ProgramFilesFolder",
           components="\n".join(components), refs=refs)


def idt(columns, types, table_line, rows):
    lines = ["\t".join(columns), "\t".join(types), table_line] + ["\t".join(r) for r in rows]
    return "".join(line + "\r\n" for line in lines)


def sql_text(value):
    if "'" in value:
        raise ValueError("a quote in an SQL text: " + value)
    return "'%s'" % value


def run(command, cwd):
    r = subprocess.run(command, cwd=cwd, capture_output=True, text=True, env=dict(os.environ, TZ="UTC"))
    # wixl names what it ignores (an unknown attribute, an unimplemented one) on standard error and
    # goes on: the package would then not be what the source says.
    if r.returncode != 0 or r.stderr.strip() or "unimplemented" in r.stdout:
        raise SystemExit("make_msi: %s failed (%d):\n%s%s" % (command[0], r.returncode, r.stdout, r.stderr))


def build(arch, version, files, out, time):
    work = tempfile.mkdtemp(prefix="korvane-msi-")
    try:
        # The cabinet keeps each file's modification time: the same for every build of a commit.
        for _, name in payload(arch):
            shutil.copyfile(os.path.join(files, name), os.path.join(work, name))
        shutil.copyfile(ICON, os.path.join(work, "korvane.ico"))
        for name in os.listdir(work):
            os.chmod(os.path.join(work, name), 0o644)
            os.utime(os.path.join(work, name), (time, time))
        with open(os.path.join(work, "korvane.wxs"), "w", encoding="utf-8") as f:
            f.write(wxs(arch, version))
        msi = os.path.join(work, "package.msi")
        run(["wixl", "-a", arch, "-o", msi, "korvane.wxs"], work)

        # What wixl 0.101 cannot write: the database's code page (its texts are then Russian), and
        # the folder put first in the system PATH at install and taken out again at uninstall: DSC
        # looks for the manifest's bare executable through PATH before the manifest's folder, so
        # this admin-only folder must come before any other that could hold the same name.
        with open(os.path.join(work, "_ForceCodepage.idt"), "w", newline="") as f:
            f.write(idt([""], [""], "1251\t_ForceCodepage", []))
        with open(os.path.join(work, "Environment.idt"), "w", newline="") as f:
            f.write(idt(["Environment", "Name", "Value", "Component_"], ["s72", "l255", "L255", "s72"],
                        "Environment\tEnvironment", [["SystemPath", "=-*PATH", "[InstallFolder];[~]", "ConsoleProgram"]]))
        run(["msibuild", msi, "-i", "_ForceCodepage.idt", "Environment.idt"], work)
        x64_package = package_name(version, "x64")
        # The actions wixl does not place, at their places in Windows Installer's own order (its
        # <Custom> placement would move RemoveExistingProducts behind InstallFinalize).
        sequence = [("RepairWhenInstalled", REPAIR_CONDITION, 710), ("SetHelpLink", None, 1010),
                    ("SetInstallLocation", None, 1020), ("RemoveEnvironmentStrings", None, 3300),
                    ("WriteEnvironmentStrings", None, 5200)]
        queries = [
            "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('%s', %s, %d)"
            % (action, sql_text(condition), number) if condition else
            "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('%s', %d)" % (action, number)
            for action, condition, number in sequence
        ] + [
            "UPDATE `LaunchCondition` SET `Description` = %s WHERE `Condition` = 'NOT WIX_DOWNGRADE_DETECTED'"
            % sql_text(TEXT_DOWNGRADE),
            "UPDATE `LaunchCondition` SET `Description` = %s WHERE `Condition` = 'VersionNT >= 601'" % sql_text(TEXT_WINDOWS_7),
            "UPDATE `Shortcut` SET `Description` = %s WHERE `Shortcut` = 'StartMenuShortcut'" % sql_text(TEXT_SHORTCUT),
        ]
        if arch == "x86":
            queries.append("UPDATE `LaunchCondition` SET `Description` = %s WHERE `Condition` = 'NOT VersionNT64'"
                           % sql_text(TEXT_X86_ON_X64.format(x64=x64_package)))
        command = ["msibuild", msi]
        for q in queries:
            command += ["-q", q]
        run(command, work)

        # No custom action may run a program: the package's own only set properties (type 51).
        actions = subprocess.run(["msiinfo", "export", msi, "CustomAction"], capture_output=True, text=True,
                                 check=True).stdout.splitlines()[3:]
        for row in actions:
            name, kind = row.split("\t")[:2]
            if int(kind) & 0x3F != 51:
                raise SystemExit("make_msi: custom action %s (type %s) is not a property assignment" % (name, kind))

        # The summary: the commit's time instead of the clock, the package's language, and a
        # package code that is the same for the same bytes and differs whenever they differ.
        with open(msi, "rb") as f:
            data = bytearray(f.read())
        template = ("x64" if arch == "x64" else "Intel") + ";1049"
        summary_stream.patch(data, revision="{%s}" % ("0" * 8 + "-0000" * 3 + "-" + "0" * 12), time=time,
                             template=template)
        code = "{%s}" % guid("package", hashlib.sha256(data).hexdigest())
        summary_stream.patch(data, revision=code)
        tmp = out + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--arch", choices=sorted(BITS), required=True)
    ap.add_argument("--list", action="store_true", help="print the names of the files the package installs")
    ap.add_argument("--version")
    ap.add_argument("--files", help="the folder of the zip's files")
    ap.add_argument("--out")
    ap.add_argument("--time", type=int, default=int(os.environ.get("SOURCE_DATE_EPOCH", "1577836800")))
    a = ap.parse_args()
    if a.list:
        print("\n".join(name for _, name in payload(a.arch)))
    elif not (a.version and a.files and a.out):
        ap.error("--version, --files and --out are needed")
    else:
        build(a.arch, a.version, a.files, a.out, a.time)


if __name__ == "__main__":
    main()
