"""JSON Schema validation that fetches nothing, as the configuration engine validates (its jsonschema
crate is built without a network resolver): a reference that the schema (or the schemas passed with
it) does not hold raises Unfetched, so a test that meets one fails. The clients' published schemas
are the files of this folder (README.md)."""
import json
import os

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
    """A published schema of this folder, e.g. "dsc/v3/resource-manifest.json"."""
    with open(os.path.join(HERE, relative), encoding="utf-8") as f:
        return json.load(f)


class Unfetched(Exception):
    """A reference to a document the schema does not hold."""


def _refuse(uri):
    raise Unfetched("the schema does not hold " + uri)


def _validator_class(schema):
    import jsonschema
    return jsonschema.validators.validator_for(schema, default=jsonschema.Draft202012Validator)


def validator(schema, also=()):
    """A validator of the schema's own draft whose references resolve only within it, the schemas in
    also (each by its $id) and the drafts' own meta-schemas; formats are checked where the library
    can."""
    import jsonschema
    cls = _validator_class(schema)
    try:
        from referencing import Registry, Resource  # jsonschema 4.18 and later
    except ImportError:
        return cls(schema, resolver=_legacy_resolver(schema, also), format_checker=cls.FORMAT_CHECKER)
    # There RefResolver is deprecated and resolves the 2020-12 meta-schema's own references wrongly.
    registry = Registry(retrieve=_refuse).with_resources((s["$id"], Resource.from_contents(s)) for s in also)
    return cls(schema, registry=registry, format_checker=cls.FORMAT_CHECKER)


def _legacy_resolver(schema, also):
    import jsonschema

    class Resolver(jsonschema.RefResolver):
        """Debian's jsonschema 4.10 indexes every object with a "$id" key, also a property named
        "$id" (DSC's manifest schema has one), and fails on its object value: only text identifies."""

        def _get_subschemas_cache(self):
            cache = super()._get_subschemas_cache()
            return {key: [s for s in found if isinstance(s.get(key), str)] for key, found in cache.items()}

    # An empty base: 4.10's $dynamicRef walks every scope from the base and fails on one that lacks
    # the anchor; the schema's own $id still becomes its scope when validation begins.
    return Resolver("", schema, store={s["$id"]: s for s in also}, handlers={"http": _refuse, "https": _refuse})


def _references(schema):
    """Every $ref of a schema, skipping the keywords whose values are data, not schemas."""
    if isinstance(schema, list):
        for item in schema:
            yield from _references(item)
    elif isinstance(schema, dict):
        if isinstance(schema.get("$ref"), str):
            yield schema["$ref"]
        for key, value in schema.items():
            if key not in ("enum", "const", "default", "examples"):
                yield from _references(value)


def _unfetched_in(error):
    while error is not None and not isinstance(error, Unfetched):
        error = error.__cause__ or error.__context__
    return error


def compile_schema(schema, also=()):
    """What the engine does before it validates anything: the schema valid against its draft and
    every reference in it resolved (the library would resolve them only when an instance meets
    them). Raises Unfetched for one the schema does not hold."""
    _validator_class(schema).check_schema(schema)
    v = validator(schema, also)
    for ref in _references(schema):
        try:
            if hasattr(v, "_resolver") and v._resolver is not None:  # referencing
                v._resolver.lookup(ref)
            else:
                v.resolver.resolve(ref)
        except Exception as e:
            unfetched = _unfetched_in(e)
            if unfetched is None:
                raise
            raise unfetched from None


def errors(schema, instance, also=()):
    """Every error, as "path: message" lines; raises Unfetched for a reference the schema does not hold."""
    try:
        return ["/".join(str(p) for p in e.absolute_path) + ": " + e.message
                for e in validator(schema, also).iter_errors(instance)]
    except Exception as e:  # the library wraps the refusal in its own error
        unfetched = _unfetched_in(e)
        if unfetched is None:
            raise
        raise unfetched from None
