#!/usr/bin/env bash
# scripts/renew-sound-references.sh [release|asan]
# After a deliberate change of the sound: builds the reference render tests
# in build/KIND (default release, as scripts/build.sh builds it), runs them
# with QDV_RENEW_SOUND_REFERENCES=1 so that their renders become the stored
# references (dsp/tests/sounds/, tools/tests/sounds/), runs them again
# against what they wrote and lists the reference files that changed.
# Commit the renewed files with the change that renewed them. Where CI is set
# it refuses to run: a CI machine checks the references, it never renews
# them (the tests themselves refuse there too).
set -euo pipefail
usage="usage: scripts/renew-sound-references.sh [release|asan]   (default release; builds into build/KIND)"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
esac
kind=${1:-release}
case "$kind" in
  release|asan) ;;
  *) echo "scripts/renew-sound-references.sh: unknown build kind: $kind" >&2; echo "$usage" >&2; exit 1 ;;
esac
if [ -n "${CI+set}" ]; then
  echo "scripts/renew-sound-references.sh: refused where CI is set: the references are renewed by hand after a deliberate change of the sound" >&2
  exit 1
fi
cd "$(dirname "$0")/.."
tests=(dsp/tests/dsp_SoundReferenceTest tools/tests/tools_FactoryKitSoundTest)
./scripts/build.sh "$kind" dsp_SoundReferenceTest tools_FactoryKitSoundTest
for t in "${tests[@]}"; do
  QDV_RENEW_SOUND_REFERENCES=1 "build/$kind/$t" --gtest_brief=1
done
for t in "${tests[@]}"; do
  "build/$kind/$t" --gtest_brief=1
done
if command -v git >/dev/null && git rev-parse --git-dir >/dev/null 2>&1; then
  git status --short -- dsp/tests/sounds tools/tests/sounds
fi
