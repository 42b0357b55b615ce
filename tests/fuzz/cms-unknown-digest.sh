#!/usr/bin/env bash
# A detached CMS signature whose SignedData names a digest algorithm OpenSSL
# does not know (its signer's own digest stays SHA-256, so the signer checks
# pass and CMS_verify gets as far as CMS_dataInit), fed to the static-code fuzz
# target. CMS_verify of OpenSSL 3.0 leaks there; the target's suppression must
# keep the leak checker quiet, or every fuzz run that mutates a CMS fails.
#   cms-unknown-digest.sh <fuzz-static-code> <work folder>
set -euo pipefail
target=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -subj /CN=leak -days 2 2>/dev/null
printf 'content' > content
openssl cms -sign -binary -in content -signer cert.pem -inkey key.pem -outform DER -out signature.der
python3 - <<'PY'
sha256 = bytes.fromhex('0609608648016503040201')
der = bytearray(open('signature.der', 'rb').read())
# The first SHA-256 identifier is the SignedData's list of digest algorithms.
at = der.index(sha256) + len(sha256) - 1
der[at] = 0x7f
open('input', 'wb').write(b'\0' + bytes(der))
PY
"$target" input
