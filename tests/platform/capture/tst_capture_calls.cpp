// The program's side of the capture channels: how answers and failures become truth values, and
// the permission check that only macOS asks.

#include "platform/capture/CaptureCalls.h"
#include "platform/capture/MacCaptureCalls.h"
#include "support/AwaitTask.h"
#include "platform/capture/FakeChannel.h"

#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

// Each test fills a FakeChannel's answers table; a method left out makes its call throw, which
// stands for a failed platform call.
class TestCaptureCalls : public QObject {
    Q_OBJECT

private slots:
    void requestScreenCaptureSendsItsArguments()
    {
        FakeChannel channel;
        channel.answers[QStringLiteral("captureScreen")] = true;
        // With includeCursor true and modeOrMonitor -1, the map below must hold these three keys
        // and nothing else.
        QVERIFY(await(requestScreenCapture(channel, QStringLiteral("/g/Screenshot.png"), true, -1)));
        QCOMPARE(channel.calls.size(), 1);
        QCOMPARE(channel.calls[0].first, QStringLiteral("captureScreen"));
        const QVariantMap expected{{QStringLiteral("imagePath"), QStringLiteral("/g/Screenshot.png")},
                                   {QStringLiteral("includeCursor"), true},
                                   {QStringLiteral("modeOrMonitor"), -1}};
        QCOMPARE(channel.calls[0].second, expected);

        // A file only sent and deleted is asked for as transient; a kept one says nothing more.
        QVERIFY(await(requestScreenCapture(channel, QStringLiteral("/g/Sent.png"), false, 0, false)));
        // Calls accumulate on the one channel, so the second request is the second entry.
        QCOMPARE(channel.calls.size(), 2);
        const QVariantMap transient{{QStringLiteral("imagePath"), QStringLiteral("/g/Sent.png")},
                                    {QStringLiteral("includeCursor"), false},
                                    {QStringLiteral("modeOrMonitor"), 0},
                                    {QStringLiteral("transient"), true}};
        QCOMPARE(channel.calls[1].second, transient);
    }

    // Only a boolean true counts as true: null, the text "true" and the number 1 all give false,
    // and a failed call gives false instead of throwing.
    void answersBecomeTruthValues_data()
    {
        QTest::addColumn<std::optional<QVariant>>("answer"); // none: the call fails
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << std::optional<QVariant>(true) << true;
        QTest::newRow("false") << std::optional<QVariant>(false) << false;
        QTest::newRow("null") << std::optional<QVariant>(QVariant()) << false;
        QTest::newRow("a text") << std::optional<QVariant>(QStringLiteral("true")) << false;
        QTest::newRow("a number") << std::optional<QVariant>(1) << false;
        QTest::newRow("failed call") << std::optional<QVariant>() << false;
    }

    void answersBecomeTruthValues()
    {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(bool, expected);
        FakeChannel channel;
        if (answer) {
            // The same answer goes to all five methods, so each wrapper is held to the same rule.
            for (const char *method : {"captureScreen", "copyImage", "isCaptureAllowed", "requestCaptureAccess",
                                       "launchAtLoginIsEnabled"})
                channel.answers[QString::fromLatin1(method)] = *answer;
        }
        QCOMPARE(await(requestScreenCapture(channel, QStringLiteral("/a.png"), false, 0)), expected);
        QCOMPARE(await(copyImage(channel, QStringLiteral("/a.png"))), expected);
        QCOMPARE(await(isCaptureAllowed(channel)), expected);
        QCOMPARE(await(requestCaptureAccess(channel)), expected);
        QCOMPARE(await(launchAtLoginIsEnabled(channel)), expected);
    }

    // awaitFailure answering no text means none of these wrappers let the failure escape.
    void callsWithoutAResultSurviveFailures()
    {
        FakeChannel channel; // every call fails
        QVERIFY(!awaitFailure(centerWindow(channel)));
        QVERIFY(!awaitFailure(openCapturePrefs(channel)));
        QVERIFY(!awaitFailure(launchAtLoginEnable(channel, true)));
        QCOMPARE(channel.methodsCalled(),
                 QStringList({QStringLiteral("centerWindow"), QStringLiteral("openCapturePrefs"),
                              QStringLiteral("launchAtLoginEnable")}));
        // The argument map is still sent as {"enable": true} even though the call then fails.
        QCOMPARE(channel.calls[2].second, QVariantMap({{QStringLiteral("enable"), true}}));
    }

    void theMacChannelIsAbsentElsewhere()
    {
        UnavailableChannel mac(QStringLiteral("macOS capture"));
        QVERIFY(!await(isCaptureAllowed(mac)));
        QVERIFY(!await(launchAtLoginIsEnabled(mac)));
        // The method is called directly because the wrappers turn the failure into false; only the
        // raw call shows the error text.
        const auto failure = awaitFailure([](UnavailableChannel &c) -> QCoro::Task<> {
            co_await c.invokeMethod(QStringLiteral("isCaptureAllowed"));
        }(mac));
        QVERIFY(failure);
        // The text names the channel given to the constructor.
        QVERIFY2(failure->contains(QLatin1String("macOS capture")), qPrintable(*failure));
    }

    void ensureCaptureAccessAsksNothingOffMacos_data()
    {
        QTest::addColumn<Platform>("platform");
        QTest::newRow("linux") << Platform::linux;
        QTest::newRow("windows") << Platform::windows;
        QTest::newRow("android") << Platform::android;
    }

    // Off macOS, ensureCaptureAccess answers true without any call on the channel and without the
    // refusal callback.
    void ensureCaptureAccessAsksNothingOffMacos()
    {
        QFETCH(Platform, platform);
        FakeChannel mac; // would fail every call
        bool refused = false;
        QVERIFY(await(ensureCaptureAccess(mac, [&] { refused = true; }, platform)));
        QVERIFY(mac.calls.isEmpty());
        QVERIFY(!refused);
    }

    // isCaptureAllowed comes first; requestCaptureAccess is asked only when that answer is not
    // true, and "methods" lists the calls in order.
    void ensureCaptureAccessOnMacos_data()
    {
        QTest::addColumn<std::optional<QVariant>>("allowed");   // none: the call fails
        QTest::addColumn<std::optional<QVariant>>("requested"); // none: the call fails
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<bool>("expected");
        const QStringList both{QStringLiteral("isCaptureAllowed"), QStringLiteral("requestCaptureAccess")};
        // No answer for requestCaptureAccess is needed here, since it must never be called.
        QTest::newRow("allowed") << std::optional<QVariant>(true) << std::optional<QVariant>()
                                 << QStringList{QStringLiteral("isCaptureAllowed")} << true;
        QTest::newRow("granted on request") << std::optional<QVariant>(false) << std::optional<QVariant>(true)
                                            << both << true;
        QTest::newRow("refused") << std::optional<QVariant>(false) << std::optional<QVariant>(false) << both
                                 << false;
        // A null answer counts as not allowed, so the request follows.
        QTest::newRow("null then granted") << std::optional<QVariant>(QVariant()) << std::optional<QVariant>(true)
                                           << both << true;
        // When both calls fail, both are still tried, and the result is false.
        QTest::newRow("both calls fail") << std::optional<QVariant>() << std::optional<QVariant>() << both << false;
    }

    void ensureCaptureAccessOnMacos()
    {
        QFETCH(std::optional<QVariant>, allowed);
        QFETCH(std::optional<QVariant>, requested);
        QFETCH(QStringList, methods);
        QFETCH(bool, expected);
        FakeChannel mac;
        if (allowed)
            mac.answers[QStringLiteral("isCaptureAllowed")] = *allowed;
        if (requested)
            mac.answers[QStringLiteral("requestCaptureAccess")] = *requested;
        int refusals = 0;
        QCOMPARE(await(ensureCaptureAccess(mac, [&] { ++refusals; }, Platform::macos)), expected);
        QCOMPARE(mac.methodsCalled(), methods);
        // The refusal callback runs exactly once, and only when access ends up refused.
        QCOMPARE(refusals, expected ? 0 : 1);
    }
};

// A GUI-less main is enough, since FakeChannel needs no display.
QTEST_GUILESS_MAIN(TestCaptureCalls)
#include "tst_capture_calls.moc"
