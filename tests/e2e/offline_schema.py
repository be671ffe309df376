"""JSON Schema validation that fetches nothing, as the configuration engine validates (its
jsonschema crate is built without a network resolver): a reference the document does not hold
raises Unfetched, so a test that meets one fails."""
import json
import os

import jsonschema
from jsonschema import Draft202012Validator, FormatChecker


def _reference():
    """The clients' published schemas, kept beside the repository (shared/reference in a folder
    above it)."""
    here = os.path.dirname(os.path.abspath(__file__))
    while True:
        candidate = os.path.join(here, "shared", "reference")
        if os.path.isdir(os.path.join(candidate, "dsc")):
            return candidate
        if os.path.dirname(here) == here:
            raise FileNotFoundError("no shared/reference above " + os.path.dirname(os.path.abspath(__file__)))
        here = os.path.dirname(here)


class Unfetched(Exception):
    """A reference to a document the schema does not hold."""


def _refuse(uri):
    raise Unfetched("the schema does not hold " + uri)


class _Resolver(jsonschema.RefResolver):
    """Debian's jsonschema 4.10 indexes every object with a "$id" key, also a property named "$id"
    (DSC's manifest schema has one), and fails on its object value: only text identifies."""

    def _get_subschemas_cache(self):
        cache = super()._get_subschemas_cache()
        return {key: [s for s in found if isinstance(s.get(key), str)] for key, found in cache.items()}


def validator(schema):
    """A draft 2020-12 validator of schema whose references resolve only within it and the
    draft's own meta-schemas; formats are checked where the library can."""
    try:
        from referencing import Registry  # jsonschema 4.18 and later
    except ImportError:
        # An empty base: 4.10's $dynamicRef walks every scope from the base and fails on one that
        # lacks the anchor; the schema's own $id still becomes its scope when validation begins.
        resolver = _Resolver("", schema, handlers={"http": _refuse, "https": _refuse})
        return Draft202012Validator(schema, resolver=resolver, format_checker=FormatChecker())
    # There RefResolver is deprecated and resolves the 2020-12 meta-schema's own references wrongly.
    return Draft202012Validator(schema, registry=Registry(retrieve=_refuse), format_checker=FormatChecker())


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


def compile_schema(schema):
    """What the engine does before it validates anything: the schema valid against its draft and
    every reference in it resolved (this library would resolve them only when an instance meets
    them). Raises Unfetched for one the schema does not hold."""
    Draft202012Validator.check_schema(schema)
    v = validator(schema)
    for ref in _references(schema):
        try:
            if hasattr(v, "_resolver"):  # referencing
                v._resolver.lookup(ref)
            else:
                v.resolver.resolve(ref)
        except Exception as e:
            unfetched = _unfetched_in(e)
            if unfetched is None:
                raise
            raise unfetched from None


def errors(schema, instance):
    """Every error, as "path: message" lines; raises Unfetched for a reference schema does not hold."""
    try:
        return ["/".join(str(p) for p in e.absolute_path) + ": " + e.message
                for e in validator(schema).iter_errors(instance)]
    except Exception as e:  # the library wraps the refusal in its own error
        unfetched = _unfetched_in(e)
        if unfetched is None:
            raise
        raise unfetched from None


def canonical_property(name):
    """DSC's published schema of a canonical property ("inDesiredState.json")."""
    with open(os.path.join(_reference(), "dsc", "v3", "properties", name), encoding="utf-8") as f:
        return json.load(f)


def manifest_schema():
    """DSC's published schema of a resource manifest."""
    with open(os.path.join(_reference(), "dsc", "v3", "resource-manifest.json"), encoding="utf-8") as f:
        return json.load(f)
