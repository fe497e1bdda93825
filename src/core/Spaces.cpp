#include "core/Spaces.h"

namespace core {

QString withoutOuterSpaces(const QString& typed)
{
    qsizetype first = 0;
    qsizetype last = typed.size();
    while (first < last && typed.at(first) == u' ')
        ++first;
    while (last > first && typed.at(last - 1) == u' ')
        --last;
    // Never null, so an all-spaces name is stored as the empty text, not as null.
    return first == last ? QStringLiteral("") : typed.mid(first, last - first);
}

} // namespace core
