// TLS material: two identities complete a mutual-TLS handshake on 127.0.0.1 (inside a
// network namespace of its own, see tests/support/in-netns.sh), each side seeing the other's
// fingerprint; a client without certificate gets through with a null peer certificate.

#include "support/TestIdentity.h"

#include "core/identity/Identity.h"
#include "network/http/TlsConfig.h"

#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Starts a TLS server on a loopback port with this device's own identity, connects clients to it,
// and checks what each side learns of the other. initTestCase wires the server's sslErrors and
// pendingConnectionAvailable signals into the shared lists m_serverErrors and m_accepted, which
// every later test reads. handshake clears m_accepted, connects a client with the given
// configuration, and waits until the client and exactly one accepted socket are encrypted.
// Accepted records each accepted socket together with the fingerprint of its peer certificate and
// whether that certificate was null, both read when the connection is taken from the server.
struct Accepted {
    // QPointer turns null if the accepted socket is destroyed, and the check at the end of
    // handshake relies on that before it dereferences it.
    QPointer<QSslSocket> socket;
    QString peerFingerprint;
    bool peerCertificateNull = false;
};

} // namespace

class TestTls : public QObject {
    Q_OBJECT
private:
    QSslServer m_server;
    QList<Accepted> m_accepted;
    // Filled for the whole run and never cleared, so tests check that it contains a code rather
    // than comparing the whole list.
    QList<QSslError::SslError> m_serverErrors;

    // Connects a client with `configuration` and waits until both sides are encrypted.
    void handshake(const QSslConfiguration &configuration, QSslSocket &client)
    {
        // Cleared first so that m_accepted[0] is this handshake's server side and the size check
        // below counts only this connection.
        m_accepted.clear();
        client.setSslConfiguration(configuration);
        QSignalSpy encrypted(&client, &QSslSocket::encrypted);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server.serverPort());
        // The count check covers a signal that was already emitted before wait started, in which
        // case wait would run out even though the handshake succeeded; on failure the client's
        // errorString is shown.
        QVERIFY2(encrypted.wait(10000) || encrypted.count() == 1, qPrintable(client.errorString()));
        // The server side can still be finishing after the client is encrypted, so this polls for
        // up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(m_accepted.size(), 1, 10000);
        QVERIFY(m_accepted[0].socket && m_accepted[0].socket->isEncrypted());
    }

private slots:
    void initTestCase()
    {
        // Without a backend every handshake would fail, and failing here stops the run before any
        // test starts.
        if (!QSslSocket::supportsSsl())
            QFAIL("no TLS backend");
        m_server.setSslConfiguration(serverTlsConfiguration(ownIdentity()));
        // Collects the codes of every certificate problem the server reports, so that the mutual
        // test can check for SelfSignedCertificate.
        connect(&m_server, &QSslServer::sslErrors, this, [this](QSslSocket *, const QList<QSslError> &errors) {
            for (const auto &e : errors)
                m_serverErrors << e.error();
        });
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (m_server.hasPendingConnections()) {
                // The peer certificate is read at the moment the connection is taken, so its
                // fingerprint is stored before any test touches the socket.
                auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
                QVERIFY(socket);
                m_accepted << Accepted{socket, fingerprintOf(socket->peerCertificate()), socket->peerCertificate().isNull()};
            }
        });
        // Port 0 lets the system pick a free port, and handshake reads it back through
        // serverPort().
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
    }

    void mutualHandshakeShowsBothFingerprints()
    {
        QSslSocket client;
        QList<QSslError::SslError> clientErrors;
        connect(&client, &QSslSocket::sslErrors, this, [&](const QList<QSslError> &errors) {
            for (const auto &e : errors)
                clientErrors << e.error();
        });
        handshake(clientTlsConfiguration(peerIdentity()), client);
        // A failed QVERIFY inside handshake only returns from handshake, so the failure is checked
        // here before m_accepted[0] is indexed.
        if (QTest::currentTestFailed())
            return;
        // The client sees the server's identity, the server the client's.
        QCOMPARE(fingerprintOf(client.peerCertificate()), ownIdentity().certificateHash);
        QCOMPARE(m_accepted[0].peerFingerprint, peerIdentity().certificateHash);
        // Rules out two identical identities, which would let both comparisons above pass
        // trivially.
        QVERIFY(ownIdentity().certificateHash != peerIdentity().certificateHash);
        // Self-signed peers are reported but do not stop the handshake: the pin is the caller's.
        QVERIFY(clientErrors.contains(QSslError::SelfSignedCertificate));
        QVERIFY(m_serverErrors.contains(QSslError::SelfSignedCertificate));
        QVERIFY(client.sessionProtocol() == QSsl::TlsV1_3 || client.sessionProtocol() == QSsl::TlsV1_2);

        // Data passes both ways.
        client.write("ping");
        QSslSocket *served = m_accepted[0].socket;
        // Polls because the bytes arrive through the event loop; 4 is the length of "ping".
        QTRY_COMPARE_WITH_TIMEOUT(served->bytesAvailable(), qint64(4), 5000);
        QCOMPARE(served->readAll(), QByteArray("ping"));
        served->write("pong");
        QTRY_COMPARE_WITH_TIMEOUT(client.bytesAvailable(), qint64(4), 5000);
        QCOMPARE(client.readAll(), QByteArray("pong"));
        client.disconnectFromHost();
    }

    void clientWithoutCertificateGetsThrough()
    {
        // No CA certificates and no local certificate, so the client presents none. QueryPeer asks
        // for the server's certificate without requiring it to verify, which lets the handshake
        // finish against a self-signed server.
        QSslConfiguration anonymous = QSslConfiguration::defaultConfiguration();
        anonymous.setCaCertificates({});
        anonymous.setPeerVerifyMode(QSslSocket::QueryPeer);
        QSslSocket client;
        handshake(anonymous, client);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(fingerprintOf(client.peerCertificate()), ownIdentity().certificateHash);
        // The server let the client in with a null peer certificate, and the test expects
        // fingerprintOf to turn that into an empty string.
        QVERIFY(m_accepted[0].peerCertificateNull);
        QCOMPARE(m_accepted[0].peerFingerprint, QString());
        client.disconnectFromHost();
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
