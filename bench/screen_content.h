#pragma once

// What the capture benchmarks put on the screen: a photo-like wallpaper with a few windows of
// text over it. A flat colour would compress unrealistically well and flatter every encoder.

#include <QImage>
#include <QRasterWindow>

#include <memory>
#include <vector>

namespace kestrine::bench {

class PictureWindow : public QRasterWindow {
public:
    explicit PictureWindow(QImage picture) : m_picture(std::move(picture)) {}

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_picture;
};

// Shows the wallpaper over the whole of `screen` and the text windows on top of it, for as long
// as it lives. The same seeds every time, so every run grabs the same pixels.
class ScreenContent {
public:
    explicit ScreenContent(QSize screen);

private:
    std::vector<std::unique_ptr<PictureWindow>> m_windows;
};

} // namespace kestrine::bench
