# shellcheck shell=bash
# Sourced by the .ci scripts and scripts/cross-test, never run by itself.

# ci_install PACKAGE...: installs the Debian packages named, without questions; nothing when
# none is named. The callers name only what they found missing.
ci_install() {
  [ $# -gt 0 ] || return 0
  echo "installing $*"
  # One install at a time: .ci/run runs two scripts at once, and apt takes one lock.
  (
    flock 9
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
  ) 9>/tmp/tasvek-ci-install.lock
}

# ci_step TEXT: a heading in the log, with the seconds since the script began.
ci_started=$SECONDS
ci_step() { echo "=== $1 (at $((SECONDS - ci_started)) s)"; }
