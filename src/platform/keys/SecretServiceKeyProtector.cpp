// GLib first: Qt's "signals" keyword would clash with GLib's headers.
#include <gio/gio.h>
#include <libsecret/secret.h>

#include "platform/keys/SecretServiceKeyProtector.h"

#include <QFileInfo>
#include <QString>

#include <openssl/crypto.h>

#include <cstdlib>

namespace kestrine {

namespace {

constexpr int kBusCallTimeoutMs = 3000;
const char *const kSecretsBusName = "org.freedesktop.secrets";

const SecretSchema *schema()
{
    static const SecretSchema s = {
        kSecretSchemaName,
        SECRET_SCHEMA_NONE,
        {{kSecretPurposeAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

struct ErrorHolder {
    GError *error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    QString message() const { return error ? QString::fromUtf8(error->message) : QString(); }
};

// Whether a session bus is configured: GIO would otherwise try to autolaunch one.
bool sessionBusConfigured()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// Whether org.freedesktop.secrets has an owner or can be activated on the bus.
bool secretServiceOnBus(QString *reason)
{
    ErrorHolder error;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error.error);
    if (!bus) {
        *reason = QStringLiteral("no session bus: %1").arg(error.message());
        return false;
    }
    bool found = false;
    GVariant *owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kSecretsBusName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error.error);
    if (owned) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        found = has;
        g_variant_unref(owned);
    }
    if (!found) {
        g_clear_error(&error.error);
        GVariant *names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                                      kBusCallTimeoutMs, nullptr, &error.error);
        if (names) {
            GVariantIter *iter = nullptr;
            const gchar *name = nullptr;
            g_variant_get(names, "(as)", &iter);
            while (!found && g_variant_iter_next(iter, "&s", &name))
                found = g_strcmp0(name, kSecretsBusName) == 0;
            g_variant_iter_free(iter);
            g_variant_unref(names);
        }
    }
    g_object_unref(bus);
    if (!found)
        *reason = QStringLiteral("nothing provides %1 on the session bus").arg(QLatin1String(kSecretsBusName));
    return found;
}

QByteArray decodeStoredKey(const gchar *text)
{
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        return {};
    return decoded.decoded;
}

} // namespace

std::shared_ptr<KeyProtector> trySecretServiceKeyProtector(QString *reasonOut)
{
    QString reason;
    // The wrapping key is kept in memory: libsecret's bus connection is not needed afterwards.
    struct Disconnect {
        bool used = false;
        ~Disconnect()
        {
            if (used)
                secret_service_disconnect();
        }
    } disconnect;
    const auto give = [&](const QString &why) -> std::shared_ptr<KeyProtector> {
        if (reasonOut)
            *reasonOut = why;
        return nullptr;
    };
    if (!sessionBusConfigured())
        return give(QStringLiteral("no session bus is configured"));
    if (!secretServiceOnBus(&reason))
        return give(reason);

    disconnect.used = true;
    ErrorHolder error;
    gchar *stored = secret_password_lookup_sync(schema(), nullptr, &error.error, kSecretPurposeAttribute,
                                                kSecretPurposeValue, nullptr);
    if (error.error)
        return give(QStringLiteral("the Secret Service refused the lookup: %1").arg(error.message()));
    if (stored) {
        QByteArray key = decodeStoredKey(stored);
        secret_password_free(stored); // wipes
        if (!key.isEmpty()) {
            auto protector = std::make_shared<FixedKeyProtector>(key, QStringLiteral("Secret Service"));
            OPENSSL_cleanse(key.data(), size_t(key.size()));
            return protector;
        }
        // A damaged item: replaced below (blobs made with it can no longer be unprotected).
    }

    QByteArray key = randomWrappingKey();
    QByteArray text = key.toBase64();
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Kestrine identity key protection",
                                                   text.constData(), nullptr, &error.error, kSecretPurposeAttribute,
                                                   kSecretPurposeValue, nullptr);
    OPENSSL_cleanse(text.data(), size_t(text.size()));
    if (!ok) {
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        return give(QStringLiteral("the Secret Service refused to store the wrapping key: %1").arg(error.message()));
    }
    auto protector = std::make_shared<FixedKeyProtector>(key, QStringLiteral("Secret Service"));
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    return protector;
}

} // namespace kestrine
