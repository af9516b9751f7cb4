/*
 * Gives OpenSSL a custom BIO method whose read and write call recv and send on a non-blocking
 * descriptor. Both retry on EINTR and set OpenSSL's retry flags on EAGAIN, so SSL calls report
 * WANT_READ or WANT_WRITE. Each BIO carries a SocketState, created and freed with the BIO, holding
 * the descriptor and whether recv has seen the end of the stream.
 */
#include "network/http/SocketBio.h"

#include <openssl/bio.h>

#include <cerrno>
#include <sys/socket.h>

namespace kestrine {

namespace {

struct SocketState {
    int descriptor = -1;
    bool peerEnded = false;
};

SocketState &stateOf(BIO *bio) { return *static_cast<SocketState *>(BIO_get_data(bio)); }

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

int socketWrite(BIO *bio, const char *data, int length)
{
    // Cleared first, so a retry flag from an earlier call does not survive a call that succeeds or
    // fails for good.
    BIO_clear_retry_flags(bio);
    ssize_t sent = 0;
    do {
        sent = ::send(stateOf(bio).descriptor, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0 && wouldBlock(errno))
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int socketRead(BIO *bio, char *data, int length)
{
    BIO_clear_retry_flags(bio);
    SocketState &state = stateOf(bio);
    ssize_t received = 0;
    do {
        received = ::recv(state.descriptor, data, static_cast<size_t>(length), 0);
    } while (received < 0 && errno == EINTR);
    // A zero-byte recv is the peer's FIN. It is remembered so that socketBioPeerEnded and
    // BIO_CTRL_EOF can tell a clean end from an error.
    if (received == 0)
        state.peerEnded = true;
    else if (received < 0 && wouldBlock(errno))
        BIO_set_retry_read(bio);
    return static_cast<int>(received);
}

long socketControl(BIO *bio, int command, long, void *)
{
    switch (command) {
    case BIO_CTRL_FLUSH: // every write goes straight to the socket
        return 1;
    case BIO_CTRL_EOF:
        return stateOf(bio).peerEnded ? 1 : 0;
    default:
        // Any other control command reports 0 and is not handled.
        return 0;
    }
}

int socketCreate(BIO *bio)
{
    BIO_set_data(bio, new SocketState);
    // Marks the BIO as initialised, so OpenSSL will read and write through it.
    BIO_set_init(bio, 1);
    return 1;
}

int socketDestroy(BIO *bio)
{
    delete static_cast<SocketState *>(BIO_get_data(bio));
    BIO_set_data(bio, nullptr);
    return 1;
}

// Made once and never changed: every connection's BIO shares it.
BIO_METHOD *socketMethod()
{
    static BIO_METHOD *const method = [] {
        BIO_METHOD *made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                        "kestrine socket");
        BIO_meth_set_write(made, socketWrite);
        BIO_meth_set_read(made, socketRead);
        BIO_meth_set_ctrl(made, socketControl);
        BIO_meth_set_create(made, socketCreate);
        BIO_meth_set_destroy(made, socketDestroy);
        return made;
    }();
    return method;
}

} // namespace

BIO *newSocketBio(int descriptor)
{
    BIO *bio = BIO_new(socketMethod());
    // The create callback takes no arguments, so the descriptor is stored only once the BIO
    // exists.
    if (bio)
        stateOf(bio).descriptor = descriptor;
    return bio;
}

bool socketBioPeerEnded(BIO *bio) { return bio && stateOf(bio).peerEnded; }

} // namespace kestrine
