#!/usr/bin/env python3
"""Gives a CMake without presets (before 3.20) what a preset of CMakePresets.json says.

    presets.py configure NAME SOURCE-DIR   the arguments of `cmake` that configure as
                                           configure preset NAME does
    presets.py build NAME SOURCE-DIR       those of `cmake --build` for build preset NAME
    presets.py test NAME SOURCE-DIR        for test preset NAME: first the folder to run
                                           `ctest` in (CTest before 3.20 has no
                                           --test-dir), then its arguments

One argument a line. It reads the keys that this project's presets use, those of the
tables below, and stops with one line naming any other key. In a configure preset's values
it expands the macros of the file's schema (version 2): ${sourceDir}, ${sourceParentDir},
${sourceDirName}, ${presetName}, ${generator}, ${dollar}, and $env{NAME} and $penv{NAME}
from the environment; any other, as CMake does, stops it with one line naming it.
Standard library only.
"""

import json
import os
import re
import sys

# A test preset's keys (an inner object's as `key.inner`) and CTest's arguments for them.
TEST_ARGS = {
    "output.outputOnFailure": lambda on: ["--output-on-failure"] if on else [],
    "filter.include.label": lambda label: ["-L", label],
    "execution.jobs": lambda jobs: ["--parallel", str(jobs)],
    "execution.timeout": lambda seconds: ["--timeout", str(seconds)],
    "execution.noTestsAction": lambda act: [] if act == "default" else ["--no-tests=" + act],
}
# The keys of each kind of preset that are read, besides its names.
KEYS = {
    "configure preset": {"generator", "binaryDir", "cacheVariables"},
    "build preset": {"configurePreset"},
    "test preset": {"configurePreset"} | set(TEST_ARGS),
}
MACRO = re.compile(r"\$(\w*)\{([^}]*)(\}?)")


class PresetError(Exception):
    pass


def flat(settings, prefix=""):
    """The (key, value) pairs of `settings`, an inner object's keys as `key.inner`."""
    for key, value in settings.items():
        if isinstance(value, dict) and key != "cacheVariables":
            yield from flat(value, prefix + key + ".")
        else:
            yield prefix + key, value


def find(presets, kind, name):
    for preset in presets.get(kind.replace(" preset", "Presets"), []):
        if preset.get("name") == name:
            unread = sorted(key for key, _ in flat(preset)
                            if key not in KEYS[kind] | {"name", "displayName", "description"})
            if unread:
                raise PresetError("%s %s: %s not read here" % (kind, name, ", ".join(unread)))
            return preset
    raise PresetError("no %s named %s" % (kind, name))


def expand(text, preset, source):
    """`text` with the macros in it expanded as CMake does for `preset`."""
    values = {"sourceDir": source, "sourceParentDir": os.path.dirname(source),
              "sourceDirName": os.path.basename(source), "presetName": preset["name"],
              "generator": preset.get("generator", ""), "dollar": "$"}

    def one(match):
        kind, name, closed = match.groups()
        if closed and kind == "" and name in values:
            return values[name]
        if closed and kind in ("env", "penv") and name:
            return os.environ.get(name, "")
        raise PresetError("configure preset %s: %s is not a macro that is expanded here"
                          % (preset["name"], match.group(0)))

    return MACRO.sub(one, text)


def binary_dir(presets, name, source):
    preset = find(presets, "configure preset", name)
    if "binaryDir" not in preset:
        raise PresetError("configure preset %s has no binaryDir" % name)
    return os.path.normpath(os.path.join(source, expand(preset["binaryDir"], preset, source)))


def configure_args(presets, name, source):
    preset = find(presets, "configure preset", name)
    args = ["-S", source, "-B", binary_dir(presets, name, source)]
    if "generator" in preset:
        args += ["-G", preset["generator"]]
    for var, value in preset.get("cacheVariables", {}).items():
        kind = None
        if isinstance(value, dict):  # {"type": ..., "value": ...}
            kind, value = value.get("type"), value.get("value", "")
        if isinstance(value, bool):
            kind, value = kind or "BOOL", "TRUE" if value else "FALSE"
        if value is not None:  # null: the variable is not set
            var += ":" + kind if kind else ""
            args.append("-D%s=%s" % (var, expand(value, preset, source)))
    return args


def build_args(presets, name, source):
    preset = find(presets, "build preset", name)
    return ["--build", binary_dir(presets, preset["configurePreset"], source)]


def test_args(presets, name, source):
    preset = find(presets, "test preset", name)
    args = [binary_dir(presets, preset["configurePreset"], source)]
    for key, value in flat(preset):
        if key in TEST_ARGS:
            args += TEST_ARGS[key](value)
    return args


def main(argv):
    steps = {"configure": configure_args, "build": build_args, "test": test_args}
    if len(argv) != 4 or argv[1] not in steps:
        sys.stderr.write("usage: presets.py configure|build|test NAME SOURCE-DIR\n")
        return 2
    source = os.path.abspath(argv[3])
    try:
        with open(os.path.join(source, "CMakePresets.json")) as f:
            args = steps[argv[1]](json.load(f), argv[2], source)
    except (OSError, ValueError, PresetError) as e:
        sys.stderr.write("presets.py: %s\n" % e)
        return 1
    sys.stdout.write("".join(arg + "\n" for arg in args))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
