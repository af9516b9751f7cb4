#include "platform/system/AllocatorTuning.h"
#include "platform/system/TerminationSignals.h"
#include "app/ApplicationShell.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    kestrine::keepTransferBuffersOnHeap();
    // A write past the file size limit fails with EFBIG, which every writer reports, instead of
    // ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrine"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrine"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRINE_VERSION));
    // The desktop entry's name: the Wayland app id. X11 takes WM_CLASS from the application name.
    QApplication::setDesktopFileName(QStringLiteral("kestrine"));
    // The tray keeps the program alive with no window shown.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList args = QApplication::arguments();
    args.removeFirst();

    kestrine::ApplicationShell shell(args);
    kestrine::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &kestrine::TerminationSignals::terminationRequested, &shell,
                     &kestrine::ApplicationShell::terminate);

    shell.start();
    return QApplication::exec();
}
