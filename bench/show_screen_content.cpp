// Keeps the capture benchmarks' screen content on the display of DISPLAY until it is terminated,
// for benchmarks whose grabbing process is not the one that paints (two copies of the program
// sharing one Xvfb). Prints "shown" once the windows have had time to be mapped and painted.

#include "screen_content.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    kestrine::bench::ScreenContent content(QGuiApplication::primaryScreen()->size());
    QTimer::singleShot(1000, [] {
        std::printf("shown\n");
        std::fflush(stdout);
    });
    return app.exec();
}
