/*
 * Holds an optional fixed moment in a function-local static. While it is valid, now() returns it;
 * otherwise now() returns the system's current date and time.
 */
#include "core/Clock.h"

namespace core {
namespace {

QDateTime& fixedMoment()
{
    static QDateTime moment;
    return moment;
}

} // namespace

QDateTime Clock::now()
{
    return fixedMoment().isValid() ? fixedMoment() : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& moment)
{
    fixedMoment() = moment;
}

void Clock::reset()
{
    // An invalid QDateTime stands for "no fixed moment".
    fixedMoment() = QDateTime();
}

} // namespace core
