// The Secret Service lookup against keyrings that misbehave: a fake one (tests/support/fake-secret-service.py)
// on a private session bus (tests/support/private-bus.sh) that answers at once, late, behind a prompt,
// or never.

#include "platform/keys/SecretServiceKeyProtector.h"

#include "support/AwaitTask.h"
#include "support/FakeSecretService.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace kestrine;
using namespace kestrine::test;
using namespace std::chrono_literals;

namespace {

const QString kBody = QStringLiteral("MIIEowIBAAKCAQEAsecretservicelookupbody") + QString(1200, QLatin1Char('Z'));

struct TimedAnswer {
    SecretServiceAnswer answer;
    qint64 elapsedMs = 0;
    // Ticks of a 50 ms timer by the time the answer came: none when the wait blocked the event loop.
    int loopTicks = 0;
};

TimedAnswer findTimed(SecretServiceKeyLookup &lookup)
{
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    QElapsedTimer clock;
    clock.start();
    return await([](SecretServiceKeyLookup &l, QElapsedTimer &c, int &t) -> QCoro::Task<TimedAnswer> {
        TimedAnswer timed;
        timed.answer = co_await l.find();
        timed.elapsedMs = c.elapsed();
        timed.loopTicks = t;
        co_return timed;
    }(lookup, clock, ticks));
}

} // namespace

class TestSecretServiceLookup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("KESTRINE_PRIVATE_BUS") != QLatin1String("1"))
            QSKIP("needs tests/support/private-bus.sh (a private session bus)");
    }

    void keyringThatAnswersWithinTheBoundKeepsTheKey_data()
    {
        QTest::addColumn<double>("answerDelay");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<double>("promptDelay");
        QTest::newRow("answers at once") << 0.0 << false << 0.0;
        QTest::newRow("slow to come up") << 2.0 << false << 0.0;
        QTest::newRow("locked, the user answers the prompt") << 0.0 << true << 2.0;
    }
    void keyringThatAnswersWithinTheBoundKeepsTheKey()
    {
        QFETCH(double, answerDelay);
        QFETCH(bool, locked);
        QFETCH(double, promptDelay);
        QTemporaryDir dir;
        FakeSecretService keyring(dir.path());
        FakeSecretService::Behaviour behaviour;
        behaviour.answerDelaySeconds = answerDelay;
        behaviour.locked = locked;
        behaviour.promptDelaySeconds = promptDelay;
        QVERIFY(keyring.start(behaviour));

        SecretServiceKeyLookup lookup(10s);
        const TimedAnswer first = findTimed(lookup);
        QVERIFY2(first.answer.protector, qPrintable(first.answer.reason));
        QCOMPARE(first.answer.protector->name(), QStringLiteral("Secret Service"));
        if (answerDelay > 0 || promptDelay > 0)
            QVERIFY2(first.loopTicks >= 2, "the event loop stood still while the keyring was asked");
        if (locked)
            QVERIFY(keyring.calls().contains(QStringLiteral("Prompt")));
        const QString stored = first.answer.protector->protect(kBody);
        // One item of ours in the keyring, the wrapping key and never the private key in it.
        const QByteArray items = keyring.storedItems();
        QCOMPARE(items.count(kSecretSchemaName), 1);
        QVERIFY(!items.contains(kBody.left(32).toLatin1()));

        // A keyring started again (the next log-in) gives the same wrapping key.
        keyring.stop();
        QVERIFY(keyring.start({}));
        const TimedAnswer again = findTimed(lookup);
        QVERIFY2(again.answer.protector, qPrintable(again.answer.reason));
        QCOMPARE(again.answer.protector->unprotect(stored), kBody);
        QCOMPARE(keyring.storedItems(), items);
    }

    void keyringThatNeverAnswersIsGivenUpAtTheBound()
    {
        QTemporaryDir dir;
        FakeSecretService keyring(dir.path());
        FakeSecretService::Behaviour behaviour;
        behaviour.hang = true;
        QVERIFY(keyring.start(behaviour));

        SecretServiceKeyLookup lookup(1500ms);
        const TimedAnswer timed = findTimed(lookup);
        QVERIFY(!timed.answer.protector);
        QCOMPARE(timed.answer.reason, QStringLiteral("the Secret Service did not answer within 1.5 s"));
        // Waited for the bound (a coarse timer may fire a little early), with the loop running.
        QVERIFY2(timed.elapsedMs >= 1000, qPrintable(QString::number(timed.elapsedMs)));
        QVERIFY2(timed.loopTicks >= 5, qPrintable(QString::number(timed.loopTicks)));
        QVERIFY(!keyring.calls().isEmpty()); // it was asked, and kept silent
        QVERIFY(keyring.storedItems().isEmpty());
    }

    // A keyring that holds our item but stays locked must never have that item replaced: the
    // identity wrapped with it would be lost.
    void lockedKeyringKeepsItsItem_data()
    {
        QTest::addColumn<bool>("dismiss");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the user dismisses the prompt")
            << true << QStringLiteral("the keyring that holds the wrapping key stays locked");
        QTest::newRow("the prompt is not answered in time")
            << false << QStringLiteral("the Secret Service did not answer within 2 s");
    }
    void lockedKeyringKeepsItsItem()
    {
        QFETCH(bool, dismiss);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        FakeSecretService keyring(dir.path());
        QVERIFY(keyring.start({}));
        SecretServiceKeyLookup lookup(2s);
        const TimedAnswer first = findTimed(lookup);
        QVERIFY2(first.answer.protector, qPrintable(first.answer.reason));
        const QString stored = first.answer.protector->protect(kBody);
        const QByteArray items = keyring.storedItems();

        keyring.stop();
        FakeSecretService::Behaviour behaviour;
        behaviour.locked = true;
        behaviour.dismissPrompt = dismiss;
        behaviour.promptDelaySeconds = dismiss ? 0.2 : 600;
        QVERIFY(keyring.start(behaviour));
        const TimedAnswer refused = findTimed(lookup);
        QVERIFY(!refused.answer.protector);
        QCOMPARE(refused.answer.reason, reason);
        QVERIFY(keyring.calls().contains(QStringLiteral("Prompt")));
        QCOMPARE(keyring.storedItems(), items);

        // Unlocked again, the same key comes back.
        keyring.stop();
        QVERIFY(keyring.start({}));
        const TimedAnswer unlocked = findTimed(lookup);
        QVERIFY2(unlocked.answer.protector, qPrintable(unlocked.answer.reason));
        QCOMPARE(unlocked.answer.protector->unprotect(stored), kBody);
    }
};

QTEST_GUILESS_MAIN(TestSecretServiceLookup)
#include "tst_secret_service_lookup.moc"
