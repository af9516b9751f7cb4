#include "platform/capture/XcbSession.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace kestrine {

namespace {

// xcb replies are malloc'ed and freed by the caller.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> reply(T *raw) { return Reply<T>(raw, &std::free); }

// A frame nests a few levels deep at most; a longer chain means the tree changed under us.
constexpr int kMaxTreeDepth = 64;

} // namespace

void XcbSession::Disconnect::operator()(xcb_connection_t *connection) const
{
    xcb_disconnect(connection);
}

XcbSession::XcbSession(const QByteArray &displayName)
{
    int screenNumber = 0;
    m_connection.reset(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber));
    if (xcb_connection_has_error(m_connection.get()))
        throw CaptureError("Could not connect to the X11 display");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0)
        throw CaptureError("The X11 display has no such screen");
    m_root = it.data->root;
}

XcbSession::~XcbSession() = default;

std::optional<QRect> XcbSession::activeWindow()
{
    std::optional<quint32> window = propertyActiveWindow();
    if (!window)
        window = focusWindow();
    if (!window)
        return std::nullopt;
    const std::optional<quint32> topLevel = topLevelOf(*window);
    if (!topLevel)
        return std::nullopt;
    return rootRectOf(*topLevel);
}

std::optional<quint32> XcbSession::propertyActiveWindow()
{
    xcb_connection_t *c = m_connection.get();
    static constexpr char kName[] = "_NET_ACTIVE_WINDOW";
    auto atom = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    // Window managers write the type WINDOW, some tools CARDINAL: any 32-bit value will do.
    auto property = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, m_root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4)
        return std::nullopt;
    const quint32 window = *static_cast<const quint32 *>(xcb_get_property_value(property.get()));
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    return window;
}

std::optional<quint32> XcbSession::focusWindow()
{
    xcb_connection_t *c = m_connection.get();
    auto focus = reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == m_root)
        return std::nullopt;
    return focus->focus;
}

std::optional<quint32> XcbSession::topLevelOf(quint32 window)
{
    xcb_connection_t *c = m_connection.get();
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
        auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == m_root)
            return window;
        if (tree->parent == XCB_WINDOW_NONE)
            return std::nullopt;
        window = tree->parent;
    }
    return std::nullopt;
}

std::optional<QRect> XcbSession::rootRectOf(quint32 window)
{
    xcb_connection_t *c = m_connection.get();
    auto attributes = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    auto origin = reply(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, m_root, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

std::optional<CursorImage> XcbSession::cursor()
{
    xcb_connection_t *c = m_connection.get();
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return std::nullopt;
    // XFixes answers nothing before the client has told it which version it speaks.
    auto version = reply(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    if (!version || version->major_version < 1)
        return std::nullopt;
    auto image = reply(xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!image || image->width == 0 || image->height == 0)
        return std::nullopt;
    const int pixels = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
    if (pixels < int(image->width) * int(image->height))
        return std::nullopt;
    // The pixels are premultiplied ARGB in host order, which is QImage's ARGB32_Premultiplied.
    QImage picture(image->width, image->height, QImage::Format_ARGB32_Premultiplied);
    const quint32 *source = xcb_xfixes_get_cursor_image_cursor_image(image.get());
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(picture.scanLine(y), source + qsizetype(y) * image->width, size_t(image->width) * 4);
    return CursorImage{QPoint(image->x, image->y), QPoint(image->xhot, image->yhot), picture};
}

} // namespace kestrine
