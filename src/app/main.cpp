#include "platform/system/AllocatorTuning.h"
#include "platform/system/TerminationSignals.h"
#include "app/ApplicationShell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    kestrine::keepTransferBuffersOnHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrine"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrine"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRINE_VERSION));
    // The tray keeps the program alive with no window shown.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList args = QApplication::arguments();
    args.removeFirst();

    kestrine::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &kestrine::TerminationSignals::terminationRequested, &app,
                     [] { QCoreApplication::exit(0); });

    kestrine::ApplicationShell shell(args);
    shell.start();
    return QApplication::exec();
}
