/*
 * Tears the container down: stops waiting work first, then releases values newest first.
 */
#include "core/state/Container.h"

namespace kestrine {

Container::~Container()
{
    m_stop.stop();
    m_values.clear();
    while (!m_creationOrder.empty())
        m_creationOrder.pop_back();
}

} // namespace kestrine
