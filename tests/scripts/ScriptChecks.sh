#!/usr/bin/env bash
# Checks of the project's scripts, one per argument:
#   run-from-caller-folder  scripts/run resolves relative paths against the caller's folder
#   ctest-finds-tests       every ctest call in the scripts fails when it finds no test
#   install-split           the install script's default set leaves the test world out
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

run_from_caller_folder() {
  folder="$(mktemp -d "${TMPDIR:-/tmp}/sonalto-run-XXXXXX")"
  trap 'rm -rf "$folder"' EXIT
  mkdir "$folder/sub"
  sox -n -r 44100 -c 1 -b 16 "$folder/sub/take1.wav" synth 1 sine 440 vol 0.25
  local out status=0
  out="$(cd "$folder/sub" && "$repo/scripts/run" analyze --json take1.wav 2>"$folder/stderr")" || status=$?
  [ "$status" -eq 0 ] || { cat "$folder/stderr" >&2; fail "scripts/run analyze take1.wav exited $status: $out"; }
  grep -qE '"file": ?"take1.wav"' <<<"$out" || fail "no result for take1.wav: $out"
  grep -qE '"valid": ?true' <<<"$out" || fail "take1.wav was not measured from the caller's folder: $out"
}

ctest_finds_tests() {
  local calls
  calls="$(grep -nE '(^|[^[:alnum:]_-])ctest([[:space:]]|$)' "$repo"/scripts/* "$repo"/ui/scripts/* \
             | grep -vE ':[0-9]+:[[:space:]]*#' || true)"
  [ -n "$calls" ] || fail "no ctest call found in the scripts"
  local missing
  missing="$(grep -v -- '--no-tests=error' <<<"$calls" || true)"
  [ -z "$missing" ] || fail "ctest calls without --no-tests=error:"$'\n'"$missing"
}

install_split() {
  local running testing
  running="$("$repo/scripts/install-deps" --list)"
  testing="$("$repo/scripts/install-deps" --tests --list)"
  for p in googletest libgtest-dev chromium xvfb xdotool imagemagick; do
    ! grep -qx "$p" <<<"$running" || fail "scripts/install-deps installs $p, which only the tests need"
    grep -qx "$p" <<<"$testing" || fail "scripts/install-deps --tests leaves out $p"
  done
  for p in cmake juce-modules-source sox; do
    grep -qx "$p" <<<"$running" || fail "scripts/install-deps leaves out $p, which running needs"
  done
  grep -q 'install-deps --tests' "$repo/scripts/test" || fail "scripts/test does not add the test packages"
  ! grep -q 'install-deps --tests' "$repo/scripts/run" || fail "scripts/run installs the test packages"
}

case "${1:-}" in
  run-from-caller-folder) run_from_caller_folder ;;
  ctest-finds-tests) ctest_finds_tests ;;
  install-split) install_split ;;
  *) echo "usage: $0 run-from-caller-folder|ctest-finds-tests|install-split" >&2; exit 2 ;;
esac
echo "ok: ${1}"
