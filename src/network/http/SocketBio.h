#pragma once

typedef struct bio_st BIO;

namespace kestrine {

// The bytes of a TLS connection go through this BIO to its connected, non-blocking socket (which
// stays the caller's to close). Unlike OpenSSL's own socket BIO it sends with MSG_NOSIGNAL: a
// peer that goes away while an answer is being written makes the send fail with EPIPE, where a
// plain write() would raise SIGPIPE and end the whole program.
BIO *newSocketBio(int descriptor);

// Whether a read through the BIO found the end of the peer's stream.
bool socketBioPeerEnded(BIO *bio);

} // namespace kestrine
