#!/usr/bin/env bash
# Compiles the product's sources (the module libraries, the program and the tools; not the tests, benchmarks or
# fuzz harnesses) with clang's thread-safety analysis, syntax only, and fails on the first warning: the lock
# rules stated as annotations (VISTRELLE_REQUIRES and the like) are checked by the compiler, not only by the
# Debug-build asserts. Takes the compile commands of a configured build folder (default build/debug).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/debug}
commands="$build_dir/compile_commands.json"
[[ -f "$commands" ]] || { echo "check-thread-safety: no $commands (configure the build first)" >&2; exit 1; }
command -v clang++ >/dev/null || { echo "check-thread-safety: clang++ is missing (scripts/install-deps.sh)" >&2; exit 1; }

# One shell command per product source.
python3 - "$commands" >"$build_dir/thread-safety-commands" <<'PY'
import json, re, shlex, sys
skip_target = re.compile(r"CMakeFiles/[^/]*(_tests|_replay|_fuzzer)\.dir/|CMakeFiles/bench_|/bench/|/fuzz/")
for entry in json.load(open(sys.argv[1])):
    args = entry.get("arguments") or shlex.split(entry["command"])
    output = args[args.index("-o") + 1] if "-o" in args else ""
    if skip_target.search(output) or "/tests/" in entry["file"] or not entry["file"].endswith(".cpp"):
        continue
    kept, i = [], 1
    while i < len(args):
        a = args[i]
        if a in ("-o", "-c"):
            i += 2 if a == "-o" else 1
            continue
        # Sanitizers, warnings and GCC's code-generation tuning (which clang does not know) mean nothing to a
        # syntax-only check.
        if a.startswith(("-fsanitize", "-W", "-mmemset-strategy", "-mmemcpy-strategy")) or a == entry["file"]:
            i += 1
            continue
        kept.append(a)
        i += 1
    kept += ["-fsyntax-only", "-Wno-everything", "-Wthread-safety", "-Werror", entry["file"]]
    print("cd " + shlex.quote(entry["directory"]) + " && clang++ " + " ".join(shlex.quote(a) for a in kept))
PY

# xargs runs them side by side and ends with a failure status when any failed.
xargs -d '\n' -P "$(nproc)" -I{} bash -c {} <"$build_dir/thread-safety-commands"
echo "check-thread-safety: $(wc -l <"$build_dir/thread-safety-commands") sources, no thread-safety warning"
