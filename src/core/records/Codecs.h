#pragma once

#include "core/records/RecordCodec.h"
#include "core/records/Records.h"

namespace kestrine {

#define KESTRINE_RECORD(Type) \
    template <> struct RecordTraits<Type> { \
        static constexpr std::string_view name = #Type; \
        static auto fields()

KESTRINE_RECORD(FavoriteDevice)
    {
        using R = FavoriteDevice;
        return std::make_tuple(field("id", &R::id), field("fingerprint", &R::fingerprint), field("ip", &R::ip),
                               field("port", &R::port), field("alias", &R::alias),
                               field("deviceType", &R::deviceType), field("deviceModel", &R::deviceModel),
                               field("pairId", &R::pairId), fieldOr("allowCapture", &R::allowCapture, true),
                               fieldOr("hideDevice", &R::hideDevice, false), field("monitor", &R::monitor),
                               field("editedAlias", &R::editedAlias));
    }
};

KESTRINE_RECORD(GalleryItem)
    {
        using R = GalleryItem;
        return std::make_tuple(field("id", &R::id), field("fileName", &R::fileName),
                               field("timestamp", &R::timestamp), field("fingerprint", &R::fingerprint),
                               field("alias", &R::alias), field("whenDeleted", &R::whenDeleted));
    }
};

KESTRINE_RECORD(RegisterDto)
    {
        using R = RegisterDto;
        return std::make_tuple(field("alias", &R::alias), field("deviceModel", &R::deviceModel),
                               field("deviceType", &R::deviceType), field("fingerprint", &R::fingerprint),
                               field("port", &R::port), field("version", &R::version),
                               field("monitorCount", &R::monitorCount));
    }
};

KESTRINE_RECORD(PairDto)
    {
        return std::make_tuple(field("info", &PairDto::info), field("pairId", &PairDto::pairId));
    }
};

KESTRINE_RECORD(CaptureDto)
    {
        using R = CaptureDto;
        return std::make_tuple(field("pairId", &R::pairId), field("captureId", &R::captureId),
                               field("captureMode", &R::captureMode), field("monitor", &R::monitor),
                               field("includeCursor", &R::includeCursor));
    }
};

KESTRINE_RECORD(NotifyDto)
    {
        using R = NotifyDto;
        return std::make_tuple(field("pairId", &R::pairId), field("code", &R::code), field("text", &R::text));
    }
};

KESTRINE_RECORD(FileDto)
    {
        using R = FileDto;
        return std::make_tuple(field("id", &R::id), field("fileName", &R::fileName), field("size", &R::size),
                               field("fileType", &R::fileType), field("hash", &R::hash),
                               field("preview", &R::preview), field("timestamp", &R::timestamp),
                               field("fingerprint", &R::fingerprint), field("alias", &R::alias));
    }
};

KESTRINE_RECORD(PrepareUploadRequestDto)
    {
        using R = PrepareUploadRequestDto;
        return std::make_tuple(field("pairId", &R::pairId), field("files", &R::files));
    }
    // Each key names its file; a key that disagrees would let two offers collapse into one entry.
    static void validate(const PrepareUploadRequestDto &dto)
    {
        for (const auto &[id, file] : dto.files) {
            if (id != file.id)
                throw CodecError("PrepareUploadRequestDto.files: key differs from the file's id");
        }
    }
};

KESTRINE_RECORD(PrepareUploadResponseDto)
    {
        using R = PrepareUploadResponseDto;
        return std::make_tuple(field("sessionId", &R::sessionId), secretField("files", &R::files));
    }
};

KESTRINE_RECORD(Device)
    {
        using R = Device;
        return std::make_tuple(field("ip", &R::ip), field("port", &R::port), field("fingerprint", &R::fingerprint),
                               field("alias", &R::alias), field("deviceModel", &R::deviceModel),
                               field("deviceType", &R::deviceType), field("monitorCount", &R::monitorCount));
    }
};

KESTRINE_RECORD(NearbyDevicesState)
    {
        using R = NearbyDevicesState;
        return std::make_tuple(field("runningIps", &R::runningIps), field("devices", &R::devices),
                               field("scanningNow", &R::scanningNow));
    }
};

KESTRINE_RECORD(NetworkState)
    {
        using R = NetworkState;
        return std::make_tuple(field("localIps", &R::localIps), field("initialized", &R::initialized));
    }
};

KESTRINE_RECORD(LogEntry)
    {
        return std::make_tuple(field("timestamp", &LogEntry::timestamp), field("log", &LogEntry::log));
    }
};

KESTRINE_RECORD(SendingFile)
    {
        using R = SendingFile;
        return std::make_tuple(field("file", &R::file), field("status", &R::status), secretField("token", &R::token),
                               field("thumbnail", &R::thumbnail), field("path", &R::path), field("bytes", &R::bytes),
                               field("errorMessage", &R::errorMessage));
    }
};

KESTRINE_RECORD(SendSessionState)
    {
        using R = SendSessionState;
        return std::make_tuple(field("sessionId", &R::sessionId), field("remoteSessionId", &R::remoteSessionId),
                               field("status", &R::status), field("target", &R::target), field("files", &R::files),
                               field("startTime", &R::startTime), field("endTime", &R::endTime),
                               field("cancelToken", &R::cancelToken), field("errorMessage", &R::errorMessage));
    }
};

KESTRINE_RECORD(ReceivingFile)
    {
        using R = ReceivingFile;
        return std::make_tuple(field("file", &R::file), field("status", &R::status),
                               secretField("token", &R::token), field("desiredName", &R::desiredName),
                               field("path", &R::path), field("errorMessage", &R::errorMessage));
    }
};

KESTRINE_RECORD(ReceiveSessionState)
    {
        using R = ReceiveSessionState;
        return std::make_tuple(field("sessionId", &R::sessionId), field("status", &R::status),
                               field("sender", &R::sender), field("files", &R::files),
                               field("startTime", &R::startTime), field("endTime", &R::endTime),
                               field("destinationDirectory", &R::destinationDirectory),
                               field("responseHandler", &R::responseHandler));
    }
};

KESTRINE_RECORD(SettingsState)
    {
        using R = SettingsState;
        return std::make_tuple(
            field("deviceName", &R::deviceName), field("port", &R::port), field("multicastScan", &R::multicastScan),
            field("multicastGroup", &R::multicastGroup), field("multicastPort", &R::multicastPort),
            field("fullNetScan", &R::fullNetScan), field("scanIpRange", &R::scanIpRange),
            field("themeMode", &R::themeMode), field("primaryColor", &R::primaryColor), field("locale", &R::locale),
            field("captureMode", &R::captureMode), field("galleryPath", &R::galleryPath),
            field("galleryZoom", &R::galleryZoom), field("autostart", &R::autostart),
            field("closeToTray", &R::closeToTray), field("saveRemoteCaptures", &R::saveRemoteCaptures),
            field("previewCaptures", &R::previewCaptures), field("includeCursor", &R::includeCursor),
            field("blockUnpaired", &R::blockUnpaired), field("hideUnpaired", &R::hideUnpaired),
            field("hideDeviceTypes", &R::hideDeviceTypes));
    }
};

KESTRINE_RECORD(StoredSecurityContext)
    {
        using R = StoredSecurityContext;
        return std::make_tuple(secretField("privateKey", &R::privateKey), field("certificate", &R::certificate),
                               field("certificateHash", &R::certificateHash));
    }
};

KESTRINE_RECORD(CrossFile)
    {
        using R = CrossFile;
        return std::make_tuple(field("name", &R::name), field("fileType", &R::fileType), field("size", &R::size),
                               field("thumbnail", &R::thumbnail), field("path", &R::path), field("bytes", &R::bytes),
                               field("timestamp", &R::timestamp), field("fingerprint", &R::fingerprint),
                               field("alias", &R::alias));
    }
};

#undef KESTRINE_RECORD

// FileDto travels in a form of its own: empty optional fields leave no key, and "fileType" is the
// MIME type of the file name rather than the record's kind.
template <> struct RecordCodec<FileDto> {
    static Json toMap(const FileDto &file);
    static FileDto fromMap(const Json &map);
};

// CrossFile shows only what describes the file itself.
template <> struct RecordText<CrossFile> {
    static QString text(const CrossFile &file);
};

// Hash consistent with ==, for records kept in hashed sets.
template <class R> std::size_t recordHash(const R &record) { return std::hash<std::string>{}(dumpJson(toMap(record))); }
std::size_t recordHash(const FileDto &file);

} // namespace kestrine
