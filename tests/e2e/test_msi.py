"""Korvane installed as administrators install software: the release's Windows Installer packages
under Wine's msiexec (a real Windows Installer), and the WinGet manifest against WinGet's schemas."""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import unittest
import zipfile

import yaml

from rig import BUILD, FAKE_OVERRIDES, PROGRAM, REPO, _Lock, _sha

from korvane import Prefix, restore_script, seed

sys.path.insert(0, os.path.join(REPO, "tests", "schemas"))
import offline  # noqa: E402

VERSION = re.search(r"project\(Korvane VERSION ([0-9.]+)", open(os.path.join(REPO, "CMakeLists.txt")).read()).group(1)
FOLDER = r"C:\Program Files\Korvane"
ENVIRONMENT = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
UNINSTALL = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
RECORD = r"HKLM\SOFTWARE\Korvane"
MSIEXEC = r"C:\windows\system32\msiexec.exe"
RUN_ENV = {"WINEDLLOVERRIDES": FAKE_OVERRIDES + ";mscoree,mshtml="}


def packages():
    """The folder of the release's zip, packages and manifest, made by scripts/release.sh from the
    build once for its inputs (a fixed time: only the bytes' dates would differ)."""
    inputs = [PROGRAM, os.path.join(REPO, "build", "x32", "Korvane x32.exe"), os.path.join(REPO, "build", "Korvane.chm"),
              os.path.join(REPO, "build", "x64", "Korvane x64.com"), os.path.join(REPO, "build", "x32", "Korvane x32.com"),
              os.path.join(os.path.dirname(PROGRAM), "korvane.dsc.resource.json"),
              os.path.join(REPO, "release", "README-RU.txt"), os.path.join(REPO, "scripts", "release.sh"),
              os.path.join(REPO, "src", "win", "res", "korvane.ico")]
    for folder in ("msi", "winget"):
        here = os.path.join(REPO, "release", folder)
        inputs += sorted(os.path.join(here, n) for n in os.listdir(here) if n.endswith(".py"))
    for path in inputs:
        if not os.path.exists(path):
            raise unittest.SkipTest("not built: " + path)
    out = os.path.join(BUILD, "packages-" + _sha(*(open(p, "rb").read() for p in inputs)))
    with _Lock("packages"):
        if not os.path.exists(os.path.join(out, "winget")):
            tmp = out + ".tmp"
            shutil.rmtree(tmp, ignore_errors=True)
            env = dict(os.environ, RELEASE_SKIP_BUILD="1", RELEASE_OUT=tmp, SOURCE_DATE_EPOCH="1577836800")
            env.pop("KORVANE_RELEASE_URL", None)
            subprocess.run([os.path.join(REPO, "scripts", "release.sh")], cwd=REPO, env=env, check=True,
                           stdout=subprocess.DEVNULL)
            os.replace(tmp, out)
    return out


def package(arch):
    return os.path.join(packages(), "Korvane-%s-%s.msi" % (VERSION, arch))


def msi_property(path, name):
    out = subprocess.run(["msiinfo", "export", path, "Property"], capture_output=True, text=True, check=True).stdout
    return dict(line.split("\t", 1) for line in out.splitlines() if "\t" in line)[name]


def msiexec(p, *args):
    """msiexec run to its end: {"exit": code, "windows": captions of every window it showed}."""
    return p.helper("run", "C:\\", MSIEXEC, *args, timeout=300)


def put_package(p, arch):
    p.write_file(r"C:\Packages\Korvane-%s-%s.msi" % (VERSION, arch), open(package(arch), "rb").read())
    return r"C:\Packages\Korvane-%s-%s.msi" % (VERSION, arch)


def path_entries(p):
    return p.reg_get(ENVIRONMENT, "PATH")[1].split(";")


def is_folder(entry):
    return entry.rstrip("\\").lower() == FOLDER.lower()


def shortcuts(p):
    """Every Korvane.lnk in the profiles (Wine puts a per-machine package's Start-menu shortcut in the
    user's menu, Windows in the common one)."""
    return [os.path.join(r, f) for top in ("users", "ProgramData") for r, _, files in os.walk(os.path.join(p.path, top))
            for f in files if f.lower() == "korvane.lnk"]


class X64Package(unittest.TestCase):
    def test_installs_runs_from_its_folder_repairs_and_uninstalls_leaving_what_the_program_made(self):
        with Prefix() as p:
            seed(p)
            msi = put_package(p, "x64")
            product = msi_property(package("x64"), "ProductCode")
            before = path_entries(p)

            self.assertEqual(msiexec(p, "/i", msi, "/qn"), {"exit": 0, "windows": []})
            names = ["Korvane x64.exe", "Korvane x64.com", "Korvane.chm", "README-RU.txt", "korvane.dsc.resource.json"]
            self.assertEqual(sorted(p.listdir(FOLDER)), sorted(names))
            zipped = zipfile.ZipFile(os.path.join(packages(), "Korvane-%s.zip" % VERSION))
            for name in names:
                self.assertEqual(p.read_file(FOLDER + "\\" + name, binary=True), zipped.read(name), name)
            after = path_entries(p)
            self.assertTrue(is_folder(after[0]), after)  # first, so a bare name finds this folder's program
            self.assertEqual(after[1:], before)
            entry = p.reg_list(UNINSTALL + "\\" + product)["values"]
            self.assertEqual({k: entry[k] for k in ("DisplayName", "DisplayVersion", "Publisher", "NoModify", "HelpLink")},
                             {"DisplayName": ("sz", "Korvane"), "DisplayVersion": ("sz", VERSION),
                              "Publisher": ("sz", "Orlek"), "NoModify": ("dword", 1),
                              "HelpLink": ("sz", FOLDER + r"\Korvane.chm")})
            self.assertEqual(len(shortcuts(p)), 1)

            # The console program runs from there as a deployment tool runs it: /save and /report,
            # and /dsc get as DSC calls the installed manifest's executable.
            exe = FOLDER + r"\Korvane x64.com"
            os.makedirs(p.unix_path("C:\\") + "/Deploy")
            self.assertEqual(p.helper("run", FOLDER, exe, "/save", r"C:\Deploy\reference.save", env=RUN_ENV,
                                      timeout=150)["exit"], 0)
            script = restore_script(p, FOLDER)
            record = p.reg_list(RECORD)
            self.assertIsNotNone(record)
            self.assertEqual(p.helper("run", FOLDER, exe, "/report", r"C:\Deploy\inventory.json", env=RUN_ENV,
                                      timeout=150)["exit"], 0)
            self.assertEqual(json.loads(p.read_file(r"C:\Deploy\inventory.json"))["program"].split()[0], "Korvane")
            manifest = json.loads(p.read_file(FOLDER + r"\korvane.dsc.resource.json"))
            p.write_file(r"C:\Deploy\get.json", b"{}")
            r = p.helper("pipe", FOLDER, r"C:\Deploy\get.json", FOLDER + "\\" + manifest["get"]["executable"],
                         *manifest["get"]["args"], env=RUN_ENV, timeout=150)
            self.assertEqual(r["exit"], 0, bytes.fromhex(r["stderr"]).decode("utf-8", "replace"))
            self.assertIn("trim", json.loads(bytes.fromhex(r["stdout"]).decode("utf-8").splitlines()[0]))

            # The same package again repairs: a file gone comes back, byte for byte.
            help_file = p.read_file(FOLDER + r"\Korvane.chm", binary=True)
            p.remove(FOLDER + r"\Korvane.chm")
            self.assertEqual(msiexec(p, "/i", msi, "/qn"), {"exit": 0, "windows": []})
            self.assertEqual(p.read_file(FOLDER + r"\Korvane.chm", binary=True), help_file)
            self.assertEqual(path_entries(p), after)

            self.assertEqual(msiexec(p, "/x", msi, "/qn"), {"exit": 0, "windows": []})
            self.assertEqual(p.listdir(FOLDER), [script])
            self.assertEqual(path_entries(p), before)
            self.assertIsNone(p.reg_list(UNINSTALL + "\\" + product))
            self.assertEqual(shortcuts(p), [])
            self.assertEqual(p.reg_list(RECORD), record)


class X86Package(unittest.TestCase):
    def test_refuses_on_64_bit_windows_naming_the_x64_package_and_leaves_nothing(self):
        with Prefix() as p:
            msi = put_package(p, "x86")
            before = (p.reg_get(ENVIRONMENT, "PATH"), p.reg_list(UNINSTALL))
            self.assertEqual(msiexec(p, "/i", msi, "/qn"), {"exit": 1603, "windows": []})
            self.assertFalse(p.exists(r"C:\Program Files (x86)\Korvane"))
            self.assertFalse(p.exists(FOLDER))
            self.assertEqual((p.reg_get(ENVIRONMENT, "PATH"), p.reg_list(UNINSTALL)), before)

            # Started by hand, it says why and which package to take.
            app = p.start(MSIEXEC, args=["/i", msi], title=None, timeout=60)
            x64 = "Korvane-%s-x64.msi" % VERSION

            def refusal():
                for w in app.windows():
                    if w.visible and any(x64 in (c.caption or "") for c in w.walk()):
                        return w
                return None
            box = app.wait_for(refusal, 60, what="the refusal naming " + x64)
            p.click(box.control(caption="OK"))
            self.assertEqual(app.wait_exit(60), 1603 & 0xFF)  # a Linux parent sees the low byte


def problems(kind, document):
    """What WinGet's published schema for a manifest of this kind finds wrong, nothing fetched."""
    return offline.errors(offline.load("winget/1.12.0/manifest.%s.1.12.0.json" % kind), document)


FILES = {"version": "Orlek.Korvane.yaml", "defaultLocale": "Orlek.Korvane.locale.ru-RU.yaml",
         "installer": "Orlek.Korvane.installer.yaml"}


class WinGetManifest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.manifest = {}
        for kind, name in FILES.items():
            with open(os.path.join(packages(), "winget", name), encoding="utf-8") as f:
                cls.manifest[kind] = yaml.safe_load(f)

    def test_each_file_is_valid_against_its_schema(self):
        for kind, document in self.manifest.items():
            with self.subTest(kind):
                self.assertEqual(problems(kind, document), [])
                self.assertEqual(document["ManifestType"], kind)

    def test_a_file_without_a_field_the_client_needs_fails(self):
        for kind, path in [("version", ["DefaultLocale"]), ("version", ["PackageVersion"]),
                           ("defaultLocale", ["License"]), ("defaultLocale", ["PackageLocale"]),
                           ("installer", ["Installers", 0, "InstallerSha256"]),
                           ("installer", ["Installers", 1, "InstallerUrl"]), ("installer", ["ManifestVersion"])]:
            with self.subTest(kind=kind, field=path):
                document = json.loads(json.dumps(self.manifest[kind]))
                node = document
                for step in path[:-1]:
                    node = node[step]
                del node[path[-1]]
                self.assertNotEqual(problems(kind, document), [])

    def test_the_files_agree_with_each_other_and_with_the_packages(self):
        version, locale, installer = (self.manifest[k] for k in ("version", "defaultLocale", "installer"))
        for document in (version, locale, installer):
            self.assertEqual((document["PackageIdentifier"], document["PackageVersion"], document["ManifestVersion"]),
                             ("Orlek.Korvane", VERSION, "1.12.0"))
        self.assertEqual(version["DefaultLocale"], locale["PackageLocale"])
        self.assertEqual((installer["InstallerType"], installer["Scope"], installer["UpgradeBehavior"]),
                         ("msi", "machine", "install"))
        self.assertEqual([i["Architecture"] for i in installer["Installers"]], ["x64", "x86"])
        for entry in installer["Installers"]:
            with self.subTest(entry["Architecture"]):
                path = package(entry["Architecture"])
                with open(path, "rb") as f:
                    self.assertEqual(entry["InstallerSha256"], hashlib.sha256(f.read()).hexdigest().upper())
                self.assertTrue(entry["InstallerUrl"].endswith("/" + os.path.basename(path)), entry["InstallerUrl"])
                self.assertEqual(entry["ProductCode"], msi_property(path, "ProductCode"))
                self.assertEqual(entry["AppsAndFeaturesEntries"], [{
                    "DisplayName": "Korvane", "Publisher": "Orlek", "DisplayVersion": msi_property(path, "ProductVersion"),
                    "ProductCode": entry["ProductCode"], "UpgradeCode": msi_property(path, "UpgradeCode")}])
