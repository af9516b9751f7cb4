// GLib first: Qt's "signals" keyword would clash with GLib's headers.
#include <gio/gio.h>
#include <libsecret/secret.h>

#include "platform/keys/SecretServiceKeyProtector.h"

#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <openssl/crypto.h>

#include <algorithm>
#include <thread>

namespace kestrine {

namespace {

constexpr int kBusCallTimeoutMs = 3000;
constexpr std::chrono::milliseconds kPollInterval{50};
constexpr qsizetype kWrappingKeyBytes = 32;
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
    ~ErrorHolder() { g_clear_error(&error); }
    QString message() const { return error ? QString::fromUtf8(error->message) : QString(); }
};

struct ObjectList {
    GList *list = nullptr;
    ~ObjectList() { g_list_free_full(list, g_object_unref); }
};

SecretServiceAnswer unavailable(const QString &reason) { return SecretServiceAnswer{nullptr, reason}; }

// Takes the key into a protector and wipes the caller's copy.
SecretServiceAnswer available(QByteArray &key)
{
    auto protector = std::make_shared<FixedKeyProtector>(key, kSecretServiceProtectorId, kSecretServiceProtectorName);
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    return SecretServiceAnswer{protector, QString()};
}

// Whether a session bus is configured: GIO would otherwise try to autolaunch one.
bool sessionBusConfigured()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// Whether org.freedesktop.secrets has an owner or can be activated on the bus.
bool secretServiceOnBus(GCancellable *cancellable, QString *reason)
{
    ErrorHolder error;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error.error);
    if (!bus) {
        *reason = QStringLiteral("no session bus: %1").arg(error.message());
        return false;
    }
    bool found = false;
    GVariant *owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kSecretsBusName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, cancellable, &error.error);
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
                                                      kBusCallTimeoutMs, cancellable, &error.error);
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

// The 32-byte wrapping key of an item's secret, or empty when the secret is not one.
QByteArray decodeWrappingKey(SecretValue *value)
{
    gsize length = 0;
    const gchar *text = secret_value_get(value, &length);
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(text, qsizetype(length)),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kWrappingKeyBytes)
        return {};
    return decoded.decoded;
}

// The whole exchange with the keyring; blocks, so it runs on a worker thread.
SecretServiceAnswer askKeyring(GCancellable *cancellable)
{
    if (!sessionBusConfigured())
        return unavailable(QStringLiteral("no session bus is configured"));
    QString reason;
    if (!secretServiceOnBus(cancellable, &reason))
        return unavailable(reason);

    // The wrapping key is kept in memory: libsecret's bus connection is not needed afterwards.
    struct Disconnect {
        ~Disconnect() { secret_service_disconnect(); }
    } disconnect;

    // Every item of ours, locked ones included (unlocking them may prompt the user).
    ErrorHolder error;
    ObjectList items{secret_password_search_sync(
        schema(), SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        cancellable, &error.error, kSecretPurposeAttribute, kSecretPurposeValue, nullptr)};
    if (error.error)
        return unavailable(QStringLiteral("the Secret Service refused the lookup: %1").arg(error.message()));
    bool lockedItem = false;
    for (GList *entry = items.list; entry; entry = entry->next) {
        ErrorHolder itemError;
        SecretValue *value =
            secret_retrievable_retrieve_secret_sync(SECRET_RETRIEVABLE(entry->data), cancellable, &itemError.error);
        if (!value) {
            lockedItem = true;
            continue;
        }
        QByteArray key = decodeWrappingKey(value);
        secret_value_unref(value); // wipes
        if (!key.isEmpty())
            return available(key);
        // A damaged item: replaced below (blobs made with it can no longer be unprotected).
    }
    if (g_cancellable_is_cancelled(cancellable))
        return unavailable(QStringLiteral("the request was cancelled"));
    if (lockedItem)
        return unavailable(QStringLiteral("the keyring that holds the wrapping key stays locked"));

    QByteArray key = randomWrappingKey();
    QByteArray text = key.toBase64();
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Kestrine identity key protection",
                                                   text.constData(), cancellable, &error.error,
                                                   kSecretPurposeAttribute, kSecretPurposeValue, nullptr);
    OPENSSL_cleanse(text.data(), size_t(text.size()));
    if (!ok) {
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        return unavailable(
            QStringLiteral("the Secret Service refused to store the wrapping key: %1").arg(error.message()));
    }
    return available(key);
}

} // namespace

// Shared by the waiting caller and the worker: whichever ends last frees it.
struct SecretServiceKeyLookup::Request {
    GCancellable *cancellable = g_cancellable_new();
    QPromise<SecretServiceAnswer> promise;
    ~Request() { g_object_unref(cancellable); }
};

SecretServiceKeyLookup::SecretServiceKeyLookup(std::chrono::milliseconds bound) : m_bound(bound) {}

SecretServiceKeyLookup::~SecretServiceKeyLookup()
{
    // A find() still waiting (the program quits during start-up) ends now, while it can.
    m_stop.stop();
    for (const auto &weak : m_requests)
        if (const auto request = weak.lock())
            g_cancellable_cancel(request->cancellable);
}

QCoro::Task<SecretServiceAnswer> SecretServiceKeyLookup::find()
{
    auto request = std::make_shared<Request>();
    std::erase_if(m_requests, [](const auto &weak) { return weak.expired(); });
    m_requests.push_back(request);

    const QFuture<SecretServiceAnswer> future = request->promise.future();
    request->promise.start();
    std::thread([request] {
        SecretServiceAnswer answer = askKeyring(request->cancellable);
        request->promise.addResult(std::move(answer));
        request->promise.finish();
    }).detach();

    // A plain sleep between looks: QCoro 0.8's signal wait with a time-out can touch freed memory
    // when the signal comes after the time-out.
    const auto deadline = std::chrono::steady_clock::now() + m_bound;
    while (!future.isFinished() && std::chrono::steady_clock::now() < deadline)
        co_await sleepFor(kPollInterval, m_stop);
    if (future.isFinished() && future.resultCount() > 0)
        co_return future.result();
    g_cancellable_cancel(request->cancellable);
    co_return unavailable(QStringLiteral("the Secret Service did not answer within %1 s")
                              .arg(double(m_bound.count()) / 1000.0));
}

} // namespace kestrine
