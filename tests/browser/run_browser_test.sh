#!/usr/bin/env bash
# Runs the preview's browser test; on first use installs playwright-core (the
# driver only: the browser is Debian's chromium) from the lock file into
# tests/browser/node_modules.
# run_browser_test.sh PRISMDRIFTER SCREENSHOT.png
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIP: node or npm is not installed (Debian packages nodejs and npm)"
  exit 77
fi
if [ ! -f "$here/node_modules/playwright-core/package.json" ]; then
  # With the system's root certificates too, as scripts/install-deps.sh does.
  if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
  fi
  if ! (cd "$here" && npm ci --no-audit --no-fund); then
    echo "SKIP: playwright-core could not be installed from the npm registry (npm's reason above)"
    exit 77
  fi
fi
exec node "$here/preview_test.mjs" "$@"
