/*
 * Keeps one process-wide end function, built on first use; EndProgram runs it if set and otherwise
 * leaves the event loop with code 0.
 */
#include "endprogram.h"

#include <QCoreApplication>

#include <utility>

namespace vantile {

namespace {

std::function<void()>& ProgramEnd()
{
    static std::function<void()> end;
    return end;
}

} // namespace

void EndProgram()
{
    if (const std::function<void()>& end = ProgramEnd())
        end();
    else
        QCoreApplication::exit(0);
}

void SetProgramEnd(std::function<void()> end)
{
    ProgramEnd() = std::move(end);
}

} // namespace vantile
