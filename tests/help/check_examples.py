"""The examples in README.md, the help pages and release/README-RU.txt, held against the clients
that run them.

- every YAML example is checked against the published schema its `$schema` names (the copies in
  tests/schemas), by a validator whose resolver refuses http and https: a reference the schema does not hold fails, as it fails the
  configuration engine; an example whose `$schema` no reference schema takes fails;
- the properties of every Korvane/SsdTuning instance are checked against the embedded schema of
  the built manifest (build/x64/korvane.dsc.resource.json), so a misspelt or read-only property
  fails; so is the JSON given to the resource on a `dsc resource ... --input` line or piped to it in
  a PowerShell example;
- a configuration example's first line names its file (`# korvane.winget`); every command of the
  same document that runs a file (`winget configure -f F`, `dsc config set --file F`) names one of
  its examples, every example is run by one, and the example follows that client's rules as its
  code has them: WinGet maps only the 2023/08 URI to a processor, hands the file to DSC v3 only for
  `metadata.winget.processor: dscv3`, and takes elevation from `metadata.winget.securityContext` or
  a resource's `metadata.securityContext` (winget-cli, ConfigurationSetParser.cpp,
  ConfigurationSetParser_0_3.cpp, ConfigurationSetProcessorFactoryRemoting.cpp); `dsc config` takes
  the v3 URIs and, in DSC 3.1, elevation from `metadata.Microsoft.DSC.securityContext`;
- a PowerShell example never starts a window program (PowerShell neither waits for one at the end
  of a pipeline nor sets $LASTEXITCODE for it), and one that reads $LASTEXITCODE starts the console
  program;
- a configuration document or PowerShell outside a block of its language fails, so none escapes.
"""
import html
import json
import os
import re
import shlex
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "schemas"))
import offline  # noqa: E402
MANIFEST = ROOT / "build" / "x64" / "korvane.dsc.resource.json"
RESOURCE = "Korvane/SsdTuning"
# The one URI winget-cli's SchemaVersionAndUriMap maps to a schema version (0.3); any other
# $schema ends in "unknown configuration file version".
WINGET_URI = "https://raw.githubusercontent.com/PowerShell/DSC/main/schemas/2023/08/config/document.json"
FILE_LABEL = re.compile(r"#\s*([\w.-]+\.(?:ya?ml|winget))\s*$")
CLIENTS = {"winget": "winget configure", "dsc config": "dsc config"}
WINDOW_PROGRAM = re.compile(r"Korvane x(?:64|32)\.exe", re.I)
CONSOLE_PROGRAM = re.compile(r"Korvane x(?:64|32)\.com", re.I)


def documents():
    return [ROOT / "README.md", *sorted((ROOT / "help").glob("*.htm")), ROOT / "release" / "README-RU.txt"]


def reference_folder():
    """The clients' published schemas, kept in the repository."""
    return ROOT / "tests" / "schemas"


def validator(schema):
    return offline.validator(schema)


def errors(v, instance):
    """The validator's complaints, a reference it could not resolve among them."""
    try:
        return [("/".join(map(str, e.absolute_path)) or "the object") + ": " + e.message
                for e in sorted(v.iter_errors(instance), key=lambda e: list(map(str, e.absolute_path)))]
    except Exception as e:  # the resolver's refusal arrives wrapped in the library's own error
        return [f"unresolvable reference: {e}"]


class Block:
    def __init__(self, where, line, lang, text):
        self.where, self.line, self.lang, self.text = where, line, lang, text

    def at(self, offset=0):
        return f"{self.where}:{self.line + offset}"


def markdown_blocks(name, text):
    """The fenced blocks, and (line, text) of the code outside them: indented lines, inline spans."""
    blocks, rest = [], []
    for m in re.finditer(r"^```(\w*)\n(.*?)^```[ \t]*$", text, re.M | re.S):
        blocks.append(Block(name, text.count("\n", 0, m.start()) + 2, m.group(1).lower(), m.group(2)))
    outside = re.sub(r"^```.*?^```[ \t]*$", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.M | re.S)
    for n, line in enumerate(outside.split("\n"), 1):
        if line.startswith("    "):
            rest.append((n, line.strip()))
        rest.extend((n, span) for span in re.findall(r"`([^`\n]+)`", line))
    return blocks, rest


def html_blocks(name, text):
    """Every <pre><code> block with its class, and every <code> span's text."""
    blocks, rest = [], []
    for m in re.finditer(r"<pre>(.*?)</pre>", text, re.S):
        inner = re.fullmatch(r'<code(?: class="(\w+)")?>(.*)</code>', m.group(1), re.S)
        line = text.count("\n", 0, m.start()) + 1
        if not inner:
            blocks.append(Block(name, line, "unreadable", m.group(1)))
            continue
        blocks.append(Block(name, line, inner.group(1) or "", html.unescape(re.sub(r"<[^>]+>", "", inner.group(2)))))
    spans = re.sub(r"<pre>.*?</pre>", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    for m in re.finditer(r"<code[^>]*>(.*?)</code>", spans, re.S):
        rest.append((spans.count("\n", 0, m.start()) + 1, html.unescape(re.sub(r"<[^>]+>", "", m.group(1)))))
    return blocks, rest


def text_blocks(name, text):
    """A plain read-me has no blocks: every line is searched for commands."""
    return [], list(enumerate(text.split("\n"), 1))


def joined(code):
    """The lines with each continued command (cmd's "^", PowerShell's "`" at the end) on one line, at
    the number of its first line: a command broken to fit its box is checked whole."""
    out = []
    for line, text in code:
        if out and out[-1][2] and line == out[-1][3] + 1:
            first, so_far, _, _ = out[-1]
            out[-1] = (first, so_far + " " + text.strip(), False, line)
        else:
            out.append((line, text, False, line))
        stripped = out[-1][1].rstrip()
        if stripped.endswith((" ^", " `")):
            out[-1] = (out[-1][0], stripped[:-1].rstrip(), True, line)
    return [(first, text) for first, text, _, _ in out]


def command_lines(code):
    """(line, client, words after the command or None, the raw rest) of every command in the code that
    runs a configuration file or Korvane's resource; client is "winget", "dsc config" or "dsc resource"."""
    found = []
    for line, text in joined(code):
        for m in re.finditer(r"\bwinget\s+configure\b([^\n`]*)", text):
            found.append((line, "winget", m.group(1)))
        for m in re.finditer(r"\bdsc(?:\s+-\S+\s+\S+)*\s+(config|resource)\s+(get|set|test|export)\b([^\n`]*)", text):
            found.append((line, "dsc " + m.group(1), m.group(3)))
    out = []
    for line, client, rest in found:
        try:
            words = shlex.split(rest)
        except ValueError:
            words = None
        out.append((line, client, words, rest.strip()))
    return out


def option(words, *names):
    for i, w in enumerate(words):
        if w in names and i + 1 < len(words):
            return words[i + 1]
    return None


def winget_file(words):
    """The file `winget configure [show|test|validate] (-f FILE | FILE)` runs, or None."""
    words = words[1:] if words and words[0] in ("show", "test", "validate") else words
    named = option(words, "-f", "--file")
    if named:
        return named
    if not words or words[0] in ("list", "export"):
        return None
    return next((w for w in words if re.fullmatch(r"[^-].*\.\w+", w)), None)  # prose ("... configure.") is none


def winget_rules(doc):
    """What winget configure makes of the document, as winget-cli's parsers read it."""
    out = []
    if doc.get("$schema") != WINGET_URI:
        out.append(f"winget configure maps only {WINGET_URI} to a schema version; with {doc.get('$schema')!r} "
                   "it ends in \"unknown configuration file version\"")
    meta = doc.get("metadata") if isinstance(doc.get("metadata"), dict) else {}
    winget = meta.get("winget") if isinstance(meta.get("winget"), dict) else {}
    processor = winget.get("processor")
    if isinstance(processor, dict):
        processor = processor.get("identifier")
    if processor != "dscv3":
        out.append("metadata.winget.processor is not dscv3: WinGet gives the file to its PowerShell DSC processor, "
                   "which has no Korvane/SsdTuning")
    for i, unit in enumerate(resources(doc)):
        umeta = unit.get("metadata") if isinstance(unit.get("metadata"), dict) else {}
        uwinget = umeta.get("winget") if isinstance(umeta.get("winget"), dict) else {}
        context = umeta.get("securityContext") or uwinget.get("securityContext") or winget.get("securityContext")
        if not isinstance(context, str) or context.lower() != "elevated":
            out.append(f"resources/{i}: no elevated context for WinGet (the resource's metadata.securityContext, or "
                       "metadata.winget.securityContext): it runs Korvane unelevated, and set changes nothing")
    return out


def dsc_rules(doc, dsc_uris):
    out = []
    if doc.get("$schema") not in dsc_uris:
        out.append(f"dsc config takes a document of DSC 3's schema; {doc.get('$schema')!r} is none of its URIs")
    meta = doc.get("metadata") if isinstance(doc.get("metadata"), dict) else {}
    dsc = meta.get("Microsoft.DSC") if isinstance(meta.get("Microsoft.DSC"), dict) else {}
    if dsc.get("securityContext") != "elevated":
        out.append("no metadata.Microsoft.DSC.securityContext: elevated: DSC 3.1 reads the required context only there, "
                   "and unelevated Korvane's set changes nothing")
    return out


def resources(doc):
    items = doc.get("resources")
    return [r for r in items if isinstance(r, dict) and r.get("type") == RESOURCE] if isinstance(items, list) else []


class Examples:
    def __init__(self, problems):
        self.problems = problems
        self.schemas = {}  # $schema URI -> (file name, validator)
        self.dsc_uris = set()
        self.instance = None  # the embedded schema's validator
        self.read_only = set()

    def load(self):
        folder = reference_folder()
        for path in sorted((folder / "dsc").glob("*/config-document.json")):
            schema = json.loads(path.read_text(encoding="utf-8"))
            v = validator(schema)
            for uri in schema["properties"]["$schema"]["enum"]:
                self.schemas[uri] = (str(path.relative_to(folder)), v)
            if path.parent.name == "v3":
                self.dsc_uris = set(schema["properties"]["$schema"]["enum"])
        if WINGET_URI not in self.schemas or not self.dsc_uris:
            self.problems.append(f"{folder}: the DSC v3 and 2023/08 configuration document schemas are not both there")
        if not MANIFEST.is_file():
            self.problems.append(f"{MANIFEST.relative_to(ROOT)} missing: the examples' properties are checked against "
                                 "the built manifest (scripts/build.sh)")
        else:
            embedded = json.loads(MANIFEST.read_text(encoding="utf-8"))["schema"]["embedded"]
            self.instance = validator(embedded)
            self.read_only = {k for k, v in embedded.get("properties", {}).items() if v.get("readOnly")}

    def korvane_input(self, at, value, what):
        """The properties given to Korvane's resource, held against its embedded schema."""
        if self.instance is None:
            return
        if not isinstance(value, dict):
            self.problems.append(f"{at}: {what} is not an object")
            return
        for e in errors(self.instance, value):
            self.problems.append(f"{at}: {what}: {e}")
        for name in sorted(self.read_only & value.keys()):
            self.problems.append(f"{at}: {what}: '{name}' is read-only: Korvane reports it and sets nothing by it")

    def yaml_block(self, block, labelled):
        import yaml
        try:
            doc = yaml.safe_load(block.text)
        except yaml.YAMLError as e:
            self.problems.append(f"{block.at()}: YAML that does not parse: {e}")
            return
        if isinstance(doc, list):  # Ansible tasks: there is no published schema of them to hold them against
            for i, task in enumerate(doc):
                if not (isinstance(task, dict) and isinstance(task.get("name"), str) and len(task) >= 2):
                    self.problems.append(f"{block.at()}: task {i} is not a named task with a module")
            return
        if not isinstance(doc, dict):
            self.problems.append(f"{block.at()}: a YAML example that is neither a configuration document nor tasks")
            return
        uri = doc.get("$schema")
        if uri not in self.schemas:
            self.problems.append(f"{block.at()}: $schema {uri!r}: no schema in shared/reference has that URI")
        else:
            name, v = self.schemas[uri]
            for e in errors(v, doc):
                self.problems.append(f"{block.at()}: against {name}: {e}")
        for i, unit in enumerate(resources(doc)):
            self.korvane_input(block.at(), unit.get("properties", {}), f"resources/{i}/properties")
        label = FILE_LABEL.fullmatch(block.text.split("\n", 1)[0])
        if not label:
            self.problems.append(f"{block.at()}: the first line does not name the file (\"# korvane.winget\"), "
                                 "so no command can be held against it")
        elif label.group(1) in labelled:
            self.problems.append(f"{block.at()}: a second example named {label.group(1)}")
        else:
            labelled[label.group(1)] = (block, doc)

    def powershell_block(self, block):
        if WINDOW_PROGRAM.search(block.text):
            self.problems.append(f"{block.at()}: starts the window program, which PowerShell does not wait for at the "
                                 "end of a pipeline and whose code never reaches $LASTEXITCODE: start Korvane x64.com")
        if "$LASTEXITCODE" in block.text and not CONSOLE_PROGRAM.search(block.text):
            self.problems.append(f"{block.at()}: reads $LASTEXITCODE but starts no console program (Korvane x64.com)")
        for m in re.finditer(r"'(\{[^']*\})'", block.text):  # a JSON text may go on over lines
            at = block.at(block.text.count("\n", 0, m.start()))
            try:
                value = json.loads(m.group(1))
            except ValueError as e:
                self.problems.append(f"{at}: the JSON {m.group(1)} does not parse: {e}")
                continue
            self.korvane_input(at, value, "the JSON piped to Korvane")

    def document(self, path):
        name = str(path.relative_to(ROOT)) if path.is_relative_to(ROOT) else str(path)
        text = path.read_text(encoding="utf-8")
        reader = {".md": markdown_blocks, ".htm": html_blocks}.get(path.suffix, text_blocks)
        blocks, code = reader(name, text)
        labelled = {}
        for n, line in code:  # what is not in a block of its language would go unchecked
            if re.match(r"\s*(\$schema|resources):", line):
                self.problems.append(f"{name}:{n}: YAML outside a yaml block goes unchecked")
        for block in blocks:
            if block.lang == "unreadable":
                self.problems.append(f"{block.at()}: a <pre> without one <code> in it: the check cannot read it")
            elif block.lang == "yaml":
                self.yaml_block(block, labelled)
            elif block.lang == "powershell":
                self.powershell_block(block)
            if block.lang != "yaml" and re.search(r"^\s*\$schema:", block.text, re.M):
                self.problems.append(f"{block.at()}: a configuration document outside a yaml block goes unchecked")
            if block.lang != "yaml" and re.match(r"(#.*\n)*- name:", block.text):
                self.problems.append(f"{block.at()}: YAML tasks outside a yaml block go unchecked")
            if block.lang != "powershell" and "$LASTEXITCODE" in block.text:
                self.problems.append(f"{block.at()}: PowerShell outside a powershell block goes unchecked")
            code.extend((block.line + i, line) for i, line in enumerate(block.text.split("\n")))
        run = set()
        for line, client, words, raw in command_lines(code):
            at = f"{name}:{line}"
            if words is None:
                self.problems.append(f"{at}: the command line does not split into words: {raw}")
                continue
            if client == "dsc resource":
                if option(words, "-r", "--resource") == RESOURCE and option(words, "-i", "--input") is not None:
                    try:
                        value = json.loads(option(words, "-i", "--input"))
                    except ValueError as e:
                        self.problems.append(f"{at}: --input does not parse as JSON: {e}")
                        continue
                    self.korvane_input(at, value, "--input")
                continue
            file = winget_file(words) if client == "winget" else option(words, "-f", "--file")
            if file is None:
                continue
            if file not in labelled:
                self.problems.append(f"{at}: {CLIENTS[client]} runs {file}, which no example of {name} is "
                                     f"(\"# {file}\" on its first line)")
                continue
            if (file, client) in run:
                continue
            run.add((file, client))
            block, doc = labelled[file]
            rules = winget_rules(doc) if client == "winget" else dsc_rules(doc, self.dsc_uris)
            self.problems.extend(f"{block.at()}: {file}: {p}" for p in rules)
        for file, (block, _) in labelled.items():
            if not any(f == file for f, _ in run):
                self.problems.append(f"{block.at()}: no command of {name} runs {file} (winget configure -f, dsc config --file)")


def check_examples(problems):
    """Every example of the documents against the clients: see the module's description."""
    try:
        import jsonschema  # noqa: F401
        import yaml  # noqa: F401
    except ImportError as e:
        problems.append(f"the examples are unchecked: {e} (scripts/setup.sh installs python3-jsonschema, python3-yaml)")
        return 0
    ex = Examples(problems)
    ex.load()
    paths = documents()
    for path in paths:
        ex.document(path)
    return len(paths)


if __name__ == "__main__":  # the examples of the documents named, or of all of them
    import sys

    found = []
    if sys.argv[1:]:
        ex = Examples(found)
        ex.load()
        for arg in sys.argv[1:]:
            ex.document(Path(arg).resolve())
    else:
        check_examples(found)
    for p in found:
        print("examples:", p)
    sys.exit(1 if found else 0)
