// The browser build's tests only. QTest::qWait and the QTRY_ macros process events and then
// sleep through nanosleep, which on the browser's main thread spins without ever returning
// to the browser: no window would be exposed, no timer of the page would fire, and the page
// would hang. Here the sleep lets the browser run meanwhile (Asyncify suspends the test).

#include <emscripten.h>

#include <cerrno>
#include <ctime>

extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining)
{
    if (!request || request->tv_nsec < 0 || request->tv_nsec >= 1000000000L || request->tv_sec < 0) {
        errno = EINVAL;
        return -1;
    }
    const double ms = double(request->tv_sec) * 1000.0 + double(request->tv_nsec) / 1.0e6;
    emscripten_sleep(static_cast<unsigned int>(ms < 1.0 ? 1.0 : ms));
    if (remaining)
        *remaining = {0, 0};
    return 0;
}
