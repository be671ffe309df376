#!/usr/bin/env python3
"""Writes the WinGet manifest (multi-file, schema 1.12.0) of both Windows Installer packages.

    make_manifest.py --version V --packages DIR --out DIR [--url-base URL]

Reads each package's ProductCode and UpgradeCode from the package itself and hashes it. WinGet
downloads InstallerUrl and checks it against InstallerSha256; without --url-base it is a
placeholder under https://releases.invalid/ that whoever publishes the release replaces (the
hashes stay right as long as the packages are these).
"""
import argparse
import hashlib
import json
import os
import subprocess

IDENTIFIER = "Orlek.Korvane"
PUBLISHER = "Orlek"
LOCALE = "ru-RU"
MANIFEST_VERSION = "1.12.0"
PLACEHOLDER_BASE = "https://releases.invalid/korvane/{version}/"
# The x86 package refuses wherever Windows is 64-bit (its launch condition on VersionNT64).
UNSUPPORTED = {"x64": [], "x86": ["x64", "arm64"]}


def msi_properties(path):
    out = subprocess.run(["msiinfo", "export", path, "Property"], capture_output=True, text=True, check=True).stdout
    return dict(line.split("\t", 1) for line in out.splitlines()[3:] if "\t" in line)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest().upper()


def scalar(value):
    # JSON's double-quoted strings are YAML too, and keep "2.10" a text and "{GUID}" no mapping.
    return json.dumps(value, ensure_ascii=False) if isinstance(value, str) else json.dumps(value)


def emit(node, indent=0):
    """YAML for nested dicts and lists of scalars or dicts (the manifests' only shapes)."""
    pad = " " * indent
    lines = []
    for key, value in node.items():
        if isinstance(value, dict):
            lines.append("%s%s:" % (pad, key))
            lines += emit(value, indent + 2)
        elif isinstance(value, list):
            lines.append("%s%s:" % (pad, key))
            for item in value:
                if isinstance(item, dict):
                    first, *rest = emit(item, indent + 4)
                    lines.append("%s  - %s" % (pad, first.lstrip()))
                    lines += rest
                else:
                    lines.append("%s  - %s" % (pad, scalar(item)))
        else:
            lines.append("%s%s: %s" % (pad, key, scalar(value)))
    return lines


def write(path, kind, body):
    text = ("# The release build writes this file (release/winget/make_manifest.py).\n"
            "# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json\n\n" % (kind, MANIFEST_VERSION))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text + "\n".join(emit(body)) + "\n")


def manifests(version, packages, url_base):
    head = {"PackageIdentifier": IDENTIFIER, "PackageVersion": version}
    tail = {"ManifestVersion": MANIFEST_VERSION}
    installers = []
    for arch in ("x64", "x86"):
        name = "Korvane-%s-%s.msi" % (version, arch)
        path = os.path.join(packages, name)
        props = msi_properties(path)
        entry = {
            "Architecture": arch,
            "InstallerUrl": url_base + name,
            "InstallerSha256": sha256(path),
            "ProductCode": props["ProductCode"],
            "AppsAndFeaturesEntries": [{
                "DisplayName": props["ProductName"],
                "Publisher": props["Manufacturer"],
                "DisplayVersion": props["ProductVersion"],
                "ProductCode": props["ProductCode"],
                "UpgradeCode": props["UpgradeCode"],
            }],
        }
        if UNSUPPORTED[arch]:
            entry["UnsupportedOSArchitectures"] = UNSUPPORTED[arch]
        installers.append(entry)
    return {
        "version": dict(head, DefaultLocale=LOCALE, ManifestType="version", **tail),
        "defaultLocale": dict(
            head, PackageLocale=LOCALE, Publisher=PUBLISHER, PackageName="Korvane", License="Proprietary",
            ShortDescription="Настройка Windows 7 и новее для системного диска SSD",
            Description=("Четырнадцать опций (TRIM, Superfetch, Prefetcher, индексирование, гибернация и другие) "
                         "в окне и без окна: ключи командной строки и ресурс Korvane/SsdTuning для Microsoft DSC. "
                         "Папка программы добавляется в системный PATH."),
            Moniker="korvane", Tags=["ssd", "trim", "dsc"], ManifestType="defaultLocale", **tail),
        "installer": dict(
            head, InstallerLocale=LOCALE, InstallerType="msi", Scope="machine",
            InstallModes=["interactive", "silent", "silentWithProgress"], UpgradeBehavior="install",
            Installers=installers, ManifestType="installer", **tail),
    }


FILES = {"version": IDENTIFIER + ".yaml", "defaultLocale": IDENTIFIER + ".locale." + LOCALE + ".yaml",
         "installer": IDENTIFIER + ".installer.yaml"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--version", required=True)
    ap.add_argument("--packages", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--url-base", default="")
    a = ap.parse_args()
    base = a.url_base or PLACEHOLDER_BASE.format(version=a.version)
    if not base.endswith("/"):
        base += "/"
    os.makedirs(a.out, exist_ok=True)
    for kind, body in manifests(a.version, a.packages, base).items():
        write(os.path.join(a.out, FILES[kind]), kind, body)


if __name__ == "__main__":
    main()
