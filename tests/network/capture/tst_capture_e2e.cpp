// Two devices, each with its own server, store and gallery, in one namespace: A asks B for a
// capture over mutual TLS, B grabs (fake capture writing a fixed PNG) and pushes the file back.

#include "support/LogRecorder.h"
#include "support/TestHttpClient.h"
#include "support/TransferFixture.h"

#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

class TestCaptureEndToEnd : public QObject {
    Q_OBJECT
private:

private slots:
    void captureArrivesInAskersGallery_data()
    {
        QTest::addColumn<bool>("grabWorks");
        QTest::newRow("captured") << true;
        QTest::newRow("grab fails") << false;
    }

    void captureArrivesInAskersGallery()
    {
        QFETCH(bool, grabWorks);
        LogRecorder log;
        TransferNode a(ownIdentity()), b(peerIdentity());
        const quint16 portA = a.start();
        const quint16 portB = b.start();
        // Each side's record of the other names the other's record id as its pairId.
        const QString idAofB = newTimeBasedId(), idBofA = newTimeBasedId();
        a.pair(peerIdentity(), QStringLiteral("Desk B"), portB, true, idBofA, std::nullopt, idAofB);
        b.pair(ownIdentity(), QStringLiteral("Laptop A"), portA, true, idAofB, std::nullopt, idBofA);
        b.captureSucceeds = grabWorks;

        TestHttpClient client;
        QVERIFY(client.connectTo(portB, clientCertificate(ownIdentity())));
        client.write(requestText("POST", "/qorvex/remote/capture",
                                 QStringLiteral(R"({"pairId":"%1","captureId":"%2","captureMode":0})")
                                     .arg(idBofA, newRandomId())
                                     .toUtf8()));
        const auto answer = client.readResponse();
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);

        if (!grabWorks) {
            QVERIFY(spinUntil([&] { return !a.ui->errors().isEmpty(); }, 10000));
            QCOMPARE(a.ui->errors(), QStringList{QStringLiteral("Desk B: Screen capture failed")});
            QVERIFY(a.galleryFiles().isEmpty() && b.galleryFiles().isEmpty());
            return;
        }
        QVERIFY(spinUntil([&] { return a.gallery().size() == 1 && !a.session(); }, 10000));
        const GalleryItem item = a.gallery()[0];
        QVERIFY(item.fileName.startsWith(QStringLiteral("Screenshot_")));
        QCOMPARE(item.fingerprint, peerIdentity().certificateHash);
        QCOMPARE(item.alias, QStringLiteral("Desk B"));
        QCOMPARE(a.galleryFiles(), QStringList{item.fileName});
        // Stored, not only shown: "gallery_items" holds the item with B as its source.
        QCOMPARE(readGalleryItems(a.container.read(persistenceProvider)).items, GalleryItems{item});
        QFile file(QDir(a.galleryPath).filePath(item.fileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), b.png);
        // B kept nothing (saveRemoteCaptures is off) and holds no send session.
        QVERIFY(spinUntil([&] { return b.galleryFiles().isEmpty(); }));
        QVERIFY(b.gallery().isEmpty());
        const QStringList lines = log.messagesOf(QStringLiteral("Network"));
        const QStringList expected{
            QStringLiteral("[TCP] Received /CAPTURE from 127.0.0.1"),
            QStringLiteral("[TCP] Allowed capture from Laptop A, 127.0.0.1"),
            QStringLiteral("[TCP] Sending /PRE-UPLOAD to Laptop A, 127.0.0.1"),
            QStringLiteral("[TCP] Received /PRE-UPLOAD from 127.0.0.1"),
            QStringLiteral("[TCP] Confirming upload from Desk B, 127.0.0.1 of %1").arg(item.fileName),
            QStringLiteral("[TCP] Uploading %1 to Laptop A, 127.0.0.1").arg(item.fileName),
            QStringLiteral("[TCP] Received /UPLOAD from 127.0.0.1"),
            QStringLiteral("[TCP] Saving %1 to %2").arg(item.fileName, file.fileName()),
            QStringLiteral("[TCP] %1 saved and added to Gallery").arg(item.fileName),
            QStringLiteral("[TCP] Uploading finished successfully"),
        };
        qsizetype at = 0;
        for (const QString &line : expected) {
            at = lines.indexOf(line, at);
            QVERIFY2(at >= 0, qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestCaptureEndToEnd)
#include "tst_capture_e2e.moc"
