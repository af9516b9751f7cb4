#pragma once

#include "core/gallery/GalleryStore.h"

#include <optional>

namespace kestrine {

struct UiContext;

// The one way to open the image viewer: on `items` at `index`. `sourceTag` names whose images
// these are ("this_device" for a capture of this device, a peer's fingerprint for received
// captures, none from the gallery). Pushes the viewer page on the window's navigator.
void openImageViewer(const UiContext &ui, const GalleryItems &items, int index, const std::optional<QString> &sourceTag);

inline constexpr const char *kImageViewerRoute = "imageViewer";
inline constexpr const char *kImageCropRoute = "imageCrop";

} // namespace kestrine
