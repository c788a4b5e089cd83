# Sourced by the test scripts: skip_test REASON ends a test that cannot run
# here as skipped (77), or, where CI is set, as failed, since CI installs
# everything the tests use and a skip there would hide a test that never ran.
skip_test() {
  if [ -n "${CI:-}" ]; then
    echo "$1 (CI is set: a test that cannot run fails)" >&2
    exit 1
  fi
  echo "$1"
  exit 77
}
