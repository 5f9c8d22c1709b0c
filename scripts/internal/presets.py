#!/usr/bin/env python3
"""Reads a preset of CMakePresets.json for a CMake too old to read the file itself.

    presets.py configure NAME SOURCE-DIR   the arguments of `cmake` that configure as
                                           configure preset NAME does
    presets.py build NAME SOURCE-DIR       those of `cmake --build` for build preset NAME
    presets.py test NAME SOURCE-DIR        for test preset NAME: first the folder to run
                                           `ctest` in (CTest before 3.20 has no
                                           --test-dir), then its arguments

One argument a line. It reads what this project's presets use (binaryDir, generator,
cacheVariables; a build preset's jobs and targets; a test preset's output, execution and
filter settings) and fails, naming the key, on anything else, so that a setting is never
dropped unseen. Standard library only.
"""

import json
import os
import sys

CONFIGURE_KEYS = {"name", "displayName", "description", "generator", "binaryDir", "cacheVariables"}
BUILD_KEYS = {"name", "displayName", "description", "configurePreset", "jobs", "targets"}
TEST_KEYS = {"name", "displayName", "description", "configurePreset", "output", "execution"}


class PresetError(Exception):
    pass


def find(presets, kind, name):
    for preset in presets.get(kind, []):
        if preset.get("name") == name:
            return preset
    raise PresetError("no %s named %s in CMakePresets.json" % (kind[:-1], name))


def only(preset, allowed, kind, keys=None):
    unknown = sorted(set(preset) - allowed) if keys is None else sorted(set(keys) - allowed)
    if unknown:
        raise PresetError(
            "%s %s uses %s, which the scripts cannot give a CMake without presets"
            % (kind, preset.get("name", "?"), ", ".join(unknown))
        )


def expand(value, source, name):
    return value.replace("${sourceDir}", source).replace("${presetName}", name)


def cache_value(value):
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, dict):
        kind = value.get("type")
        text = cache_value(value.get("value", ""))
        return (kind, text)
    return str(value)


def binary_dir(presets, name, source):
    configure = find(presets, "configurePresets", name)
    if "binaryDir" not in configure:
        raise PresetError("configure preset %s has no binaryDir" % name)
    return os.path.normpath(expand(configure["binaryDir"], source, name))


def configure_args(presets, name, source):
    preset = find(presets, "configurePresets", name)
    only(preset, CONFIGURE_KEYS, "configure preset")
    args = ["-S", source, "-B", binary_dir(presets, name, source)]
    if "generator" in preset:
        args += ["-G", preset["generator"]]
    for var, value in preset.get("cacheVariables", {}).items():
        value = cache_value(value)
        if isinstance(value, tuple):
            args.append("-D%s:%s=%s" % (var, value[0], expand(value[1], source, name)))
        else:
            args.append("-D%s=%s" % (var, expand(value, source, name)))
    return args


def build_args(presets, name, source):
    preset = find(presets, "buildPresets", name)
    only(preset, BUILD_KEYS, "build preset")
    args = ["--build", binary_dir(presets, preset["configurePreset"], source)]
    if "jobs" in preset:
        args += ["--parallel", str(preset["jobs"])]
    targets = preset.get("targets", [])
    if targets:
        args += ["--target"] + ([targets] if isinstance(targets, str) else targets)
    return args


def test_args(presets, name, source):
    preset = find(presets, "testPresets", name)
    only(preset, TEST_KEYS, "test preset")
    folder = binary_dir(presets, preset["configurePreset"], source)
    args = []
    output = preset.get("output", {})
    only(preset, {"outputOnFailure", "verbosity"}, "test preset", output)
    if output.get("outputOnFailure"):
        args.append("--output-on-failure")
    if output.get("verbosity") == "verbose":
        args.append("--verbose")
    elif output.get("verbosity") == "extra":
        args.append("--extra-verbose")
    execution = preset.get("execution", {})
    only(preset, {"jobs", "timeout", "noTestsAction", "stopOnFailure"}, "test preset", execution)
    if "jobs" in execution:
        args += ["--parallel", str(execution["jobs"])]
    if "timeout" in execution:
        args += ["--timeout", str(execution["timeout"])]
    if execution.get("noTestsAction") in ("error", "ignore"):
        args.append("--no-tests=" + execution["noTestsAction"])
    if execution.get("stopOnFailure"):
        args.append("--stop-on-failure")
    return [folder] + args


def main(argv):
    if len(argv) != 4 or argv[1] not in ("configure", "build", "test"):
        sys.stderr.write("usage: presets.py configure|build|test NAME SOURCE-DIR\n")
        return 2
    step, name, source = argv[1], argv[2], os.path.abspath(argv[3])
    try:
        with open(os.path.join(source, "CMakePresets.json")) as f:
            presets = json.load(f)
        args = {"configure": configure_args, "build": build_args, "test": test_args}[step](
            presets, name, source
        )
    except (OSError, ValueError, PresetError) as e:
        sys.stderr.write("presets.py: %s\n" % e)
        return 1
    sys.stdout.write("".join(arg + "\n" for arg in args))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
