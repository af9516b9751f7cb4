#pragma once

// The first stored form of a protected private key, "k1:" + base64(nonce ‖ AES-256-GCM ciphertext ‖
// tag) with "k1" as additional data, written here on its own (not through the program's code) so
// tests can hold stores that an older version wrote.

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace kestrine::test {

inline QString legacyK1Blob(const QByteArray &wrappingKey, const QString &plainBody)
{
    const QByteArray plain = plainBody.toUtf8();
    QByteArray out(12 + plain.size() + 16, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    unsigned char *cipherText = nonce + 12;
    const auto *key = reinterpret_cast<const unsigned char *>(wrappingKey.constData());
    const unsigned char aad[] = {'k', '1'};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    if (wrappingKey.size() != 32 || RAND_bytes(nonce, 12) != 1 || !ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, aad, int(sizeof aad)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipherText, &length, reinterpret_cast<const unsigned char *>(plain.constData()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cipherText + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, cipherText + plain.size()) != 1)
        throw std::runtime_error("the legacy blob could not be made");
    return QStringLiteral("k1:") + QString::fromLatin1(out.toBase64());
}

} // namespace kestrine::test
