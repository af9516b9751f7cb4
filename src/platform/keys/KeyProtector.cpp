/*
 * Implements the stored format over a 32-byte key supplied by a subclass: "k2:<id>:" followed by
 * base64 of nonce (12) | ciphertext | tag (16), using AES-256-GCM. The additional authenticated
 * data binds the format and, for "k2:", the label. protect always writes "k2:" blobs. unprotect
 * also reads "k1:" blobs, whose bound data is "k1", and returns bodies that are not protected
 * unchanged. Key and plaintext buffers are wiped by Wipe on every exit. Any OpenSSL failure clears
 * the error queue and throws KeyProtectionError.
 */
#include "platform/keys/KeyProtector.h"

#include <QDir>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace kestrine {

namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Its length (3) is also where a "k1:" blob's base64 payload starts.
const QLatin1String kUnlabelledPrefix("k1:");
const QLatin1String kLabelledPrefix("k2:");

// What a blob's tag is bound to besides the ciphertext: the format and, in "k2:", the label, so a
// blob cannot be passed off as another protector's.
QByteArray unlabelledAad() { return QByteArrayLiteral("k1"); }
// For id "file" this binds the tag to "k2:file", so a blob relabelled to another id fails its tag
// check.
QByteArray labelledAad(const QString &id) { return "k2:" + id.toUtf8(); }

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// Wipes a byte buffer when it goes out of scope.
struct Wipe {
    // Holds a reference, so it must be declared after the buffer it wipes; it is then destroyed
    // first and still sees the buffer's final contents.
    QByteArray &bytes;
    ~Wipe()
    {
        if (!bytes.isEmpty())
            OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
};

// Clears OpenSSL's per-thread error queue so a stale error does not show up in a later, unrelated
// call.
[[noreturn]] void protectFailed()
{
    ERR_clear_error();
    throw KeyProtectionError("The private key could not be protected");
}

[[noreturn]] void unprotectFailed()
{
    ERR_clear_error();
    throw KeyProtectionError("The stored private key cannot be unprotected");
}

const unsigned char *bytes(const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); }
unsigned char *bytes(QByteArray &b) { return reinterpret_cast<unsigned char *>(b.data()); }

} // namespace

WrappingKeyProtector::~WrappingKeyProtector() = default;

QString WrappingKeyProtector::protect(const QString &plainBody)
{
    const QByteArray aad = labelledAad(id());
    QByteArray key = wrappingKey(KeyUse::protect);
    Wipe wipeKey{key};
    // Guards against a subclass handing back an empty or wrongly sized key before it reaches
    // AES-256.
    if (key.size() != kKeyBytes)
        protectFailed();
    QByteArray plain = plainBody.toUtf8();
    Wipe wipePlain{plain};

    // A 5-byte body needs 12 + 5 + 16 = 33 bytes, which base64 turns into 44 characters.
    QByteArray out(kNonceBytes + plain.size() + kTagBytes, Qt::Uninitialized);
    unsigned char *nonce = bytes(out);
    unsigned char *cipherText = nonce + kNonceBytes;
    // A fresh random nonce on each call, since the same wrapping key encrypts many bodies.
    if (RAND_bytes(nonce, kNonceBytes) != 1)
        protectFailed();

    CipherPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int total = 0;
    // The cipher is chosen first without a key so the IV length can be set to 12 before the key
    // and nonce are given. The AAD update passes a null output.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(aad), int(aad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipherText, &length, bytes(plain), int(plain.size())) != 1)
        protectFailed();
    total = length;
    if (EVP_EncryptFinal_ex(ctx.get(), cipherText + total, &length) != 1)
        protectFailed();
    total += length;
    // GCM produces as many ciphertext bytes as plaintext bytes, and the tag is written into the
    // last 16 bytes right after them.
    if (total != plain.size() ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, cipherText + total) != 1)
        protectFailed();
    // For example "k2:file:" followed by the base64 of the 33 bytes above.
    return kLabelledPrefix + id() + QLatin1Char(':') + QString::fromLatin1(out.toBase64());
}

QString WrappingKeyProtector::unprotect(const QString &stored)
{
    if (!isProtected(stored))
        return stored; // a legacy plain body: the caller writes it back protected
    QByteArray aad = unlabelledAad();
    // Defaults to the "k1:" layout; replaced below when the blob carries a label.
    qsizetype payloadAt = kUnlabelledPrefix.size();
    // For "k2:file:..." the payload starts at 3 + 4 + 1 = 8.
    if (const std::optional<QString> label = labelOf(stored)) {
        // A blob made by another protector is refused before any decoding or key lookup.
        if (*label != id())
            throw KeyProtectionError("The stored private key was protected by another key store");
        aad = labelledAad(*label);
        payloadAt = kLabelledPrefix.size() + label->size() + 1;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.mid(payloadAt).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // At least 29 bytes: a nonce, a tag and one ciphertext byte. Base64 errors and shorter blobs
    // fail here, before any key is asked for.
    if (!decoded || decoded.decoded.size() < kNonceBytes + kTagBytes + 1)
        unprotectFailed();
    const QByteArray &blob = decoded.decoded;
    const int cipherLength = int(blob.size()) - kNonceBytes - kTagBytes;
    const unsigned char *nonce = bytes(blob);
    const unsigned char *cipherText = nonce + kNonceBytes;
    // Copied because the tag-setting call takes a non-const pointer.
    QByteArray tag = blob.right(kTagBytes);

    QByteArray key = wrappingKey(KeyUse::unprotect);
    Wipe wipeKey{key};
    if (key.size() != kKeyBytes)
        unprotectFailed();
    // Holds the ciphertext's length plus 16 spare bytes for the final call.
    QByteArray plain(cipherLength + 16, Qt::Uninitialized);
    Wipe wipePlain{plain};

    CipherPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int total = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(aad), int(aad.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), bytes(plain), &length, cipherText, cipherLength) != 1)
        unprotectFailed();
    total = length;
    // The expected tag must be set before the final call, which fails on a wrong key, an altered
    // blob or different bound data. Each of these is reported the same way.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + total, &length) != 1)
        unprotectFailed();
    total += length;
    // Uses the count actually produced, so the spare bytes are left out.
    return QString::fromUtf8(plain.constData(), total);
}

FixedKeyProtector::FixedKeyProtector(QByteArray wrappingKey, QString id, QString name)
    : m_key(std::move(wrappingKey)), m_id(std::move(id)), m_name(std::move(name))
{
}

FixedKeyProtector::~FixedKeyProtector()
{
    if (!m_key.isEmpty())
        OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
}

QByteArray randomWrappingKey()
{
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    // A DRBG failure throws rather than returning a partly random key.
    if (RAND_bytes(bytes(key), kKeyBytes) != 1) {
        ERR_clear_error();
        throw KeyProtectionError("No random wrapping key could be made");
    }
    return key;
}

QString wrappingKeyFilePath(const QString &appDataPath)
{
    // Joins the name onto the app data folder, for example "<appData>/identity-wrapping.key".
    return QDir(appDataPath).filePath(QStringLiteral("identity-wrapping.key"));
}

} // namespace kestrine
