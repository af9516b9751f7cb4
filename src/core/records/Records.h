/*
 * Declares the plain value records the core passes around: records kept in the preferences store,
 * records exchanged with peers, and records held in memory for discovery, transfers, settings and
 * identity. Each compares by value through a defaulted operator==, except FileDto, whose
 * comparison leaves out its origin fields. Device is the shared view of a peer. The two converters
 * declared at the end build a Device from a register message or from a favorite, and each send or
 * receive session embeds one.
 */
#pragma once

#include "core/records/DateTime.h"
#include "core/records/Enums.h"
#include "core/state/Handles.h"
#include "core/records/OrderedMap.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace kestrine {

// Records are plain values. Field order is the key order of their maps and JSON texts.

// ---- stored records ----

struct FavoriteDevice {
    QString id; // time-based id this device gave the pairing
    QString fingerprint;
    QString ip;
    std::int64_t port = 0;
    QString alias;
    DeviceType deviceType = DeviceType::unknown;
    std::optional<QString> deviceModel;
    std::optional<QString> pairId; // the peer's id of the pairing; paired only when set
    bool allowCapture = true;
    bool hideDevice = false;
    std::optional<std::int64_t> monitor;
    std::optional<QString> editedAlias;

    // The edited name wins whenever it is set, even when it is set to an empty text.
    QString displayName() const { return editedAlias.value_or(alias); }
    // Favorites compare on every field, local flags included.
    bool operator==(const FavoriteDevice &) const = default;
};

struct GalleryItem {
    QString id;
    QString fileName;
    DateTime timestamp;
    std::optional<QString> fingerprint;
    std::optional<QString> alias;
    std::optional<DateTime> whenDeleted; // set while the item is in the trash

    bool operator==(const GalleryItem &) const = default;
};

// ---- wire records ----

struct RegisterDto {
    QString alias;
    std::optional<QString> deviceModel;
    // Optional on the wire; deviceFromRegisterDto turns a missing type into unknown.
    std::optional<DeviceType> deviceType;
    QString fingerprint;
    // A message without a port takes the default port given to deviceFromRegisterDto.
    std::optional<std::int64_t> port;
    QString version;
    std::optional<std::int64_t> monitorCount;

    bool operator==(const RegisterDto &) const = default;
};

struct PairDto {
    // A pairing message carries the sender's full register info next to the pairing id.
    RegisterDto info;
    QString pairId;

    bool operator==(const PairDto &) const = default;
};

struct CaptureDto {
    QString pairId;
    QString captureId;
    std::int64_t captureMode = 0;
    std::optional<std::int64_t> monitor;
    std::optional<bool> includeCursor;

    bool operator==(const CaptureDto &) const = default;
};

struct NotifyDto {
    QString pairId;
    std::int64_t code = 0;
    std::optional<QString> text;

    bool operator==(const NotifyDto &) const = default;
};

struct FileDto {
    QString id;
    QString fileName;
    std::int64_t size = 0;
    FileType fileType = FileType::other;
    std::optional<QString> hash;
    std::optional<QString> preview;
    std::optional<std::int64_t> timestamp; // milliseconds since the epoch
    std::optional<QString> fingerprint;
    std::optional<QString> alias;

    // timestamp, fingerprint and alias describe where the file came from, not the file.
    bool operator==(const FileDto &o) const
    {
        // Two descriptions of one file that differ only in timestamp, fingerprint or alias compare
        // equal.
        return id == o.id && fileName == o.fileName && size == o.size && fileType == o.fileType && hash == o.hash &&
               preview == o.preview;
    }
};

struct PrepareUploadRequestDto {
    QString pairId;
    OrderedMap<FileDto> files;

    bool operator==(const PrepareUploadRequestDto &) const = default;
};

struct PrepareUploadResponseDto {
    QString sessionId;
    OrderedMap<QString> files; // file id to upload token

    bool operator==(const PrepareUploadResponseDto &) const = default;
};

// ---- memory records ----

struct Device {
    QString ip;
    std::int64_t port = 0;
    QString fingerprint;
    QString alias;
    std::optional<QString> deviceModel;
    DeviceType deviceType = DeviceType::unknown;
    // Left empty when the device is built from a favorite, since a favorite stores no monitor
    // count.
    std::optional<std::int64_t> monitorCount;

    bool operator==(const Device &) const = default;
};

struct NearbyDevicesState {
    std::set<QString> runningIps;
    OrderedMap<Device> devices; // address to device
    bool scanningNow = false;

    bool operator==(const NearbyDevicesState &) const = default;
};

struct NetworkState {
    QStringList localIps;
    bool initialized = false;

    bool operator==(const NetworkState &) const = default;
};

struct LogEntry {
    DateTime timestamp;
    QString log;

    bool operator==(const LogEntry &) const = default;
};

struct SendingFile {
    FileDto file;
    // Every new entry starts queued, and a send session starts waiting.
    FileStatus status = FileStatus::queue;
    std::optional<QString> token;
    std::optional<QByteArray> thumbnail;
    std::optional<QString> path;
    std::optional<QByteArray> bytes;
    std::optional<QString> errorMessage;

    bool operator==(const SendingFile &) const = default;
};

struct SendSessionState {
    QString sessionId;
    std::optional<QString> remoteSessionId;
    SessionStatus status = SessionStatus::waiting;
    Device target;
    OrderedMap<SendingFile> files;
    std::optional<std::int64_t> startTime;
    std::optional<std::int64_t> endTime;
    // A shared pointer, so copies of the state share one cancel token, and the defaulted
    // operator== compares the pointer, not the token's contents.
    std::shared_ptr<CancelToken> cancelToken;
    std::optional<QString> errorMessage;

    bool operator==(const SendSessionState &) const = default;
};

struct ReceivingFile {
    FileDto file;
    FileStatus status = FileStatus::queue;
    std::optional<QString> token;
    std::optional<QString> desiredName;
    std::optional<QString> path;
    std::optional<QString> errorMessage;

    bool operator==(const ReceivingFile &) const = default;
};

struct ReceiveSessionState {
    QString sessionId;
    SessionStatus status = SessionStatus::waiting;
    Device sender;
    OrderedMap<ReceivingFile> files;
    std::optional<std::int64_t> startTime;
    std::optional<std::int64_t> endTime;
    QString destinationDirectory;
    // Compared by pointer as well, so two states are equal only when they share the same handler
    // object.
    std::shared_ptr<AnswerChannel> responseHandler;

    bool operator==(const ReceiveSessionState &) const = default;
};

struct SettingsState {
    QString deviceName;
    // The port that default-constructed settings carry.
    std::int64_t port = 49283;
    bool multicastScan = true;
    QString multicastGroup;
    std::optional<std::int64_t> multicastPort;
    bool fullNetScan = true;
    std::optional<QString> scanIpRange;
    ThemeMode themeMode = ThemeMode::system;
    std::optional<std::int64_t> primaryColor; // 32-bit ARGB
    std::optional<AppLocale> locale;
    std::int64_t captureMode = 0;
    QString galleryPath;
    std::int64_t galleryZoom = 0;
    bool autostart = true;
    bool closeToTray = true;
    bool saveRemoteCaptures = false;
    bool previewCaptures = true;
    bool includeCursor = true;
    bool blockUnpaired = false;
    bool hideUnpaired = false;
    std::int64_t hideDeviceTypes = 0;

    bool operator==(const SettingsState &) const = default;
};

struct StoredSecurityContext {
    QString privateKey;  // PEM body without marker lines
    QString certificate; // PEM body without marker lines
    QString certificateHash;

    bool operator==(const StoredSecurityContext &) const = default;
};

struct CrossFile {
    QString name;
    FileType fileType = FileType::other;
    std::int64_t size = 0;
    std::optional<QByteArray> thumbnail;
    std::optional<QString> path;
    std::optional<QByteArray> bytes;
    std::optional<DateTime> timestamp;
    std::optional<QString> fingerprint;
    std::optional<QString> alias;

    bool operator==(const CrossFile &) const = default;
};

// The address is the caller's. The port falls back to defaultPort and the type to unknown when the
// message leaves them out.
Device deviceFromRegisterDto(const RegisterDto &dto, const QString &ip, std::int64_t defaultPort);
// Carries the announced alias, not the user's edited name.
Device deviceFromFavorite(const FavoriteDevice &favorite, const QString &ip);

} // namespace kestrine
