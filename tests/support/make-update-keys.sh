#!/usr/bin/env bash
# Keys and certificates for the update tests, all made here by openssl:
#   ca.pem / ca.key          a test certificate authority
#   server.pem / server.key  the local HTTPS server's certificate for 127.0.0.1, by that authority
#   stranger.pem / .key      a self-signed certificate for 127.0.0.1 that nobody trusts
#   feed.key / feed.pub.hex  the feed signing key and its public key as hexadecimal DER
#   other.key / other.pub.hex a second signing key, for the wrong-key cases
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
  -subj "/CN=Update Test Authority" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 3650 \
  -extfile server.ext 2>/dev/null

openssl req -x509 -newkey rsa:2048 -nodes -keyout stranger.key -out stranger.pem -days 3650 \
  -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" 2>/dev/null

for name in feed other; do
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out $name.key 2>/dev/null
  openssl pkey -in $name.key -pubout -outform DER | od -An -v -tx1 | tr -d ' \n' > $name.pub.hex
done

# Test keys, not secrets: tests that run again as an ordinary user read them too.
chmod a+r ./*.key
