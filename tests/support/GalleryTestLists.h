#pragma once

// Lists the gallery tests compare against: the ids of some items, and plain ASCII texts written
// as C strings (the test build forbids implicit casts from ASCII).

#include "core/gallery/GalleryStore.h"

#include <QStringList>

#include <initializer_list>

namespace kestrine::test {

inline QStringList ids(const GalleryItems &items)
{
    QStringList list;
    for (const GalleryItem &i : items)
        list << i.id;
    return list;
}

inline QStringList strs(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromLatin1(t);
    return list;
}

} // namespace kestrine::test
