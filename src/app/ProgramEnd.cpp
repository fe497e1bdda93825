#include "app/ProgramEnd.h"

#include <QCoreApplication>

namespace app {
namespace {

std::function<void()>& ender()
{
    static std::function<void()> replacement;
    return replacement;
}

} // namespace

void endProgram()
{
    if (ender()) {
        ender()();
        return;
    }
    // exit() rather than quit(): quit() would first offer every window a close event,
    // and the windows' close handlers end the program themselves.
    QCoreApplication::exit(0);
}

void setProgramEnder(std::function<void()> replacement)
{
    ender() = std::move(replacement);
}

} // namespace app
