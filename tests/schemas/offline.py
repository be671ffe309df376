"""Validators for the clients' published schemas that never fetch anything."""
import json
import os
import warnings
from urllib.parse import urldefrag, urljoin

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_PYTHON = "/usr/bin/python3"


def use_debian_python():
    """Runs the calling script again under Debian's Python, whose packages (python3-jsonschema 4.10,
    python3-yaml) scripts/setup.sh installs, when another python3 came first on PATH: the checks
    then behave as on a fresh machine."""
    import sys
    if os.path.exists(DEBIAN_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON):
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)


def load(relative):
    """A schema of this folder, e.g. "dsc/v3/resource-manifest.json"."""
    with open(os.path.join(HERE, relative), encoding="utf-8") as f:
        return json.load(f)


def _refuse(uri):
    raise LookupError("not held by the schema, and nothing is fetched: " + uri)


def _resolver_class():
    with warnings.catch_warnings():  # RefResolver is deprecated from jsonschema 4.18; Debian's 4.10 has only it
        warnings.simplefilter("ignore", DeprecationWarning)
        from jsonschema import RefResolver

    class Offline(RefResolver):
        # DSC's manifest schema has a property named "$id"; jsonschema takes such a properties
        # object for a subschema with an $id and fails on it, so only string $ids are looked at.
        def _find_in_subschemas(self, url):
            uri, fragment = urldefrag(url)
            for subschema in self._get_subschemas_cache()["$id"]:
                if not isinstance(subschema.get("$id"), str):
                    continue
                if self._urljoin_cache(self.resolution_scope, subschema["$id"]).rstrip("/") == uri.rstrip("/"):
                    return url, self.resolve_fragment(subschema, fragment) if fragment else subschema
            return None

    return Offline


def validator(schema, also=()):
    """A validator of schema's own draft whose references resolve only within schema and the
    schemas in also (by their $id); any other reference fails when it is met."""
    import jsonschema
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        store = {s["$id"]: s for s in also}
        resolver = _resolver_class().from_schema(schema, store=store, handlers={"http": _refuse, "https": _refuse})
        cls = jsonschema.validators.validator_for(schema)
        cls.check_schema(schema)
        # A subschema of another draft is validated by that draft's class, so the mend goes there.
        jsonschema.Draft202012Validator.VALIDATORS["$dynamicRef"] = _dynamic_ref
        return cls(schema, resolver=resolver, format_checker=cls.FORMAT_CHECKER)


def _dynamic_ref(validator, dynamic_ref, instance, schema):
    """$dynamicRef as draft 2020-12 has it: the outermost schema of the dynamic scope that has the
    anchor, else the plain reference. jsonschema 4.10 fails on the first scope without the anchor
    (DSC's bundled schemas reach the meta-schemas through several)."""
    from jsonschema.exceptions import RefResolutionError
    resolver = validator.resolver
    fragment = urldefrag(dynamic_ref)[1]
    for scope in list(resolver._scopes_stack):
        try:
            url, target = resolver.resolve(urljoin(scope, dynamic_ref))
        except RefResolutionError:
            continue
        if isinstance(target, dict) and target.get("$dynamicAnchor") == fragment:
            break
    else:
        url, target = resolver.resolve(dynamic_ref)
    resolver.push_scope(url)
    try:
        yield from validator.descend(instance, target)
    finally:
        resolver.pop_scope()


def problems(schema, instance, also=()):
    """Every complaint of the validator, an unresolvable reference among them, as text."""
    import jsonschema
    try:
        v = validator(schema, also)
        return ["%s: %s" % ("/".join(map(str, e.absolute_path)) or "(top)", e.message)
                for e in v.iter_errors(instance)]
    except jsonschema.exceptions.RefResolutionError as e:
        return ["unresolvable reference: %s" % e]
    except jsonschema.exceptions.SchemaError as e:
        return ["not a valid schema: %s" % e.message]
