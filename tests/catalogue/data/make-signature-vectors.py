#!/usr/bin/python3
# Writes signature-vectors.txt: package signatures made by libsodium (Debian's
# python3-nacl), not by OpenSSL, so the tests check our message bytes and our
# Ed25519 against an independent implementation. Run once; the output is
# committed:
#   /usr/bin/python3 tests/catalogue/data/make-signature-vectors.py > tests/catalogue/data/signature-vectors.txt
import base64
import hashlib

import nacl
import nacl.signing

VECTORS = [
    # name, seed (32 bytes), aplicatie, data_ver, package
    ("ledger", bytes(range(32)), "Ledger", "2017-03-08 10:15:30.123456",
     b"QUORw Ledger build 2017.03.08 10:15:30.123456\n"),
    ("non_ascii_midnight", hashlib.sha256(b"second vendor key").digest(), "Încasări_ȘȚ",
     "2017-01-01 00:00:00.000000", bytes(range(256)) * 3 + b"\x00\xff"),
]

print("# Ed25519 package signatures made with python3-nacl %s (libsodium, not OpenSSL);"
      % nacl.__version__)
print("# written by make-signature-vectors.py beside this file. Hex values are lower case.")
for name, seed, aplicatie, data_ver, package in VECTORS:
    key = nacl.signing.SigningKey(seed)
    digest = hashlib.sha256(package).hexdigest()
    message = ("UpdateQUORw package v1\n" + aplicatie + "\n" + data_ver + "\n"
               + str(len(package)) + "\n" + digest + "\n").encode("utf-8")
    signature = key.sign(message).signature
    print()
    print("[%s]" % name)
    print("seed=%s" % seed.hex())
    print("public_key=%s" % base64.b64encode(bytes(key.verify_key)).decode())
    print("aplicatie=%s" % aplicatie)
    print("data_ver=%s" % data_ver)
    print("package=%s" % package.hex())
    print("lungime=%d" % len(package))
    print("sha256=%s" % digest)
    print("message=%s" % message.hex())
    print("semnatura=%s" % signature.hex())
