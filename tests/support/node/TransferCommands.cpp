/*
 * The node's capture, send, gallery and memory commands, each answering through the given reply
 * with one JSON object whose "cmd" names the command. run splits the argument words and, for
 * capture and send, starts a coroutine without waiting for it, so run returns true at once and the
 * answer follows when the coroutine ends. A waiting capture snapshots the gallery ids and the
 * count of shown snackbars, then polls both until a new item from that device or a new error
 * appears. send reads the send-sessions state after the upload to say how the session ended;
 * gallery and memory answer at once.
 */
#include "support/node/TransferCommands.h"

#include "network/capture/CaptureRequests.h"
#include "network/protocol/PairedRecord.h"
#include "network/transfers/SendSessions.h"
#include "network/transfers/SendUpload.h"

#include "core/records/Codecs.h"
#include "core/records/DateTime.h"
#include "core/gallery/FileTypes.h"
#include "core/gallery/GalleryStore.h"
#include "core/records/Uuid.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <set>

namespace kestrine {

namespace {

using namespace std::chrono_literals;

// Upper bound for a waiting capture, counted from before the request; with the 50 ms poll below
// that is about 1200 looks at the gallery.
constexpr auto kCaptureWait = 60s;

// When no record matches, the error answer for `cmd` is sent here, so a caller only has to return
// on an empty result.
std::optional<FavoriteDevice> pairedRecord(Container &ref, const QString &fingerprint, const char *cmd,
                                           const NodeReply &reply)
{
    std::optional<FavoriteDevice> record = findRecordByFingerprint(ref, fingerprint);
    if (!record)
        reply({{"cmd", cmd}, {"error", "no paired device with that fingerprint"}});
    return record;
}

// Only items both absent from the snapshot and from `fingerprint` count, so a picture pushed by
// another peer meanwhile does not end the wait; the first such item in gallery order wins.
std::optional<GalleryItem> newItemFrom(const GalleryItems &items, const std::set<QString> &before,
                                       const QString &fingerprint)
{
    for (const GalleryItem &item : items)
        if (!before.contains(item.id) && item.fingerprint == fingerprint)
            return item;
    return std::nullopt;
}

// Asks for a capture; with `wait`, answers once the pushed picture is in the gallery (or the
// asker was told that the capture failed), with the time from asking to the gallery item.
QCoro::Task<> captureOf(Container &ref, std::shared_ptr<test::ScriptedHooks> hooks, QString fingerprint, bool wait,
                        std::optional<std::int64_t> monitor, NodeReply reply)
{
    // Every argument but `ref` is held by value so it lives across the suspensions below; the
    // container behind `ref` must outlive the coroutine.
    try {
        const std::optional<FavoriteDevice> record = pairedRecord(ref, fingerprint, "capture", reply);
        if (!record)
            co_return;
        GalleryNotifier &gallery = ref.read(galleryProvider);
        // The snapshot is taken before asking, so only items that arrive afterwards are taken as
        // the answer.
        std::set<QString> before;
        for (const GalleryItem &item : gallery.state())
            before.insert(item.id);
        // Snackbars shown before the request are skipped; an error already on screen from an
        // earlier capture does not fail this one.
        const std::size_t shownBefore = hooks->snackbars.size();
        QElapsedTimer timer;
        timer.start();
        // Without `wait`, "found" means only that this request returned, not that any picture
        // arrived.
        co_await captureDevice(ref, deviceFromFavorite(*record, record->ip), monitor);
        if (!wait) {
            reply({{"cmd", "capture"}, {"found", true}});
            co_return;
        }
        std::optional<GalleryItem> item;
        // The assignment in the condition keeps the found item for after the loop.
        while (!(item = newItemFrom(gallery.state(), before, fingerprint))) {
            for (std::size_t i = shownBefore; i < hooks->snackbars.size(); ++i) {
                if (hooks->snackbars[i].kind == test::SnackbarKind::error) {
                    reply({{"cmd", "capture"}, {"failed", hooks->snackbars[i].text.toStdString()}});
                    co_return;
                }
            }
            // Checked after the snackbars, so an error shown in the last poll still wins over the
            // time-out.
            if (std::chrono::milliseconds(timer.elapsed()) > kCaptureWait) {
                reply({{"cmd", "capture"}, {"error", "no picture arrived"}});
                co_return;
            }
            // Snackbars have no signal of their own: look at them again after a short wait. (Not
            // qCoro(signal, timeout): QCoro 0.8 frees its wait when the time-out wins and then
            // touches it again when the signal follows.)
            co_await QCoro::sleepFor(50ms);
        }
        // Measured when the item is seen, so it may exceed the true arrival time by up to one 50
        // ms poll.
        const qint64 ms = timer.elapsed();
        const QString path = gallery.galleryItemPath(*item);
        // A file that cannot be decoded gives a null image, reported as width and height 0.
        const QImage image = QImageReader(path).read();
        reply({{"cmd", "capture"},
               {"ms", ms},
               {"file", path.toStdString()},
               {"width", image.width()},
               {"height", image.height()},
               {"item", toMap(*item)}});
    } catch (const std::exception &e) {
        // Any exception becomes an answer line, so the test reads an error instead of running into
        // its own time-out.
        reply({{"cmd", "capture"}, {"error", e.what()}});
    }
}

// Pushes one file through the normal send flow and answers with the session's end.
QCoro::Task<> sendFile(Container &ref, QString fingerprint, QString path, NodeReply reply)
{
    try {
        const std::optional<FavoriteDevice> record = pairedRecord(ref, fingerprint, "send", reply);
        if (!record)
            co_return;
        const QFileInfo info(path);
        // False for a missing path and for a directory alike.
        if (!info.isFile()) {
            reply({{"cmd", "send"}, {"error", "no such file"}});
            co_return;
        }
        CrossFile file;
        file.name = info.fileName();
        file.fileType = fileTypeOf(file.name);
        file.size = info.size();
        file.path = info.absoluteFilePath();
        file.timestamp = DateTime::nowUtc();
        // A fresh id lets the session be looked up by it once the upload has returned.
        const QString sessionId = newRandomId();
        QElapsedTimer timer;
        timer.start();
        QList<CrossFile> files{file};
        // A record without a pair id is sent with an empty one.
        co_await sendPrepareUpload(ref, std::move(files), record->pairId.value_or(QString()), sessionId,
                                   deviceFromFavorite(*record, record->ip));
        const qint64 ms = timer.elapsed();
        // A fully successful push removes its session; a kept one tells how it ended.
        const SendSessionState *session = ref.read(sendSessionsProvider).session(sessionId);
        reply({{"cmd", "send"},
               {"status", (session ? enumName(session->status) : QStringLiteral("finished")).toStdString()},
               {"ms", ms},
               {"bytes", file.size}});
    } catch (const std::exception &e) {
        reply({{"cmd", "send"}, {"error", e.what()}});
    }
}

// VmRSS and VmHWM of this process, in KiB.
nlohmann::ordered_json memoryOfThisProcess()
{
    // Linux's per-process status file; elsewhere the open fails and the answer is an error.
    QFile status(QStringLiteral("/proc/self/status"));
    nlohmann::ordered_json answer{{"cmd", "memory"}};
    if (!status.open(QIODevice::ReadOnly))
        return {{"cmd", "memory"}, {"error", "cannot read /proc/self/status"}};
    // Each line has the form "VmRSS:   5120 kB": the key is the text before the colon and kib is
    // the first word after it, 5120 here; a key absent from the file leaves its field out of the
    // answer.
    for (const QString &line : QString::fromLatin1(status.readAll()).split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char(':'), 0, 0);
        const qint64 kib = line.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
        if (key == QLatin1String("VmRSS"))
            answer["rssKiB"] = kib;
        else if (key == QLatin1String("VmHWM"))
            answer["hwmKiB"] = kib;
    }
    return answer;
}

} // namespace

bool TransferCommands::run(const QString &cmd, const QString &arg, const NodeReply &reply)
{
    if (cmd == QLatin1String("capture")) {
        // For "AB12 wait monitor=1" the fingerprint is "AB12", wait is true and monitor is 1; the
        // first word is always taken as the fingerprint, and a non-numeric monitor value becomes
        // 0.
        const QStringList words = arg.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        std::optional<std::int64_t> monitor;
        for (const QString &word : words)
            if (word.startsWith(QLatin1String("monitor=")))
                monitor = word.section(QLatin1Char('='), 1).toLongLong();
        captureOf(m_ref, m_hooks, words.value(0), words.contains(QLatin1String("wait")), monitor, reply);
    } else if (cmd == QLatin1String("send")) {
        // Only the first word is the fingerprint; everything after the first space is the path, so
        // "AB12 /tmp/a b.png" sends "/tmp/a b.png".
        sendFile(m_ref, arg.section(QLatin1Char(' '), 0, 0), arg.section(QLatin1Char(' '), 1), reply);
    } else if (cmd == QLatin1String("gallery")) {
        auto items = nlohmann::ordered_json::array();
        for (const GalleryItem &item : m_ref.read(galleryProvider).state())
            items.push_back(toMap(item));
        reply({{"cmd", "gallery"}, {"items", items}});
    } else if (cmd == QLatin1String("memory")) {
        reply(memoryOfThisProcess());
    } else {
        // False lets the caller hand the line to another command set.
        return false;
    }
    return true;
}

} // namespace kestrine
