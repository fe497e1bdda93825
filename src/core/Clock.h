#pragma once

#include <QDateTime>

namespace core {

// The program's notion of "now". Tests fix it so that today's date, log stamps and
// date defaults are deterministic.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static QTime timeOfDay() { return now().time(); }

    static void setFixed(const QDateTime& moment);
    static void reset();
};

} // namespace core
