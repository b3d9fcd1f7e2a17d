// The whole process, from exec to the first frame it paints on the screen of a private X
// server, against two floors in bench/floor: the same visible widgets built with plain Qt,
// and a bare window with a menu and one label (for reference). Skipped where Xvfb or the
// server's damage reports are missing.

#if defined(VANTILE_BENCH_WIDGETS) && defined(VANTILE_FIRST_PAINT)

#include <benchmark/benchmark.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A private X server for the life of the benchmark program, ended by its id at exit.
class PrivateServer {
public:
    static PrivateServer& Get()
    {
        static PrivateServer server;
        return server;
    }
    ~PrivateServer() { Stop(); }

    bool Ok() const { return m_connection != nullptr && m_damageEvent != 0; }
    const std::string& Display() const { return m_display; }
    xcb_connection_t* Connection() const { return m_connection; }
    xcb_window_t Root() const { return m_root; }
    /// The event code of a damage report: the server reports every rectangle drawn on the
    /// screen, into any window, as damage to the root.
    uint8_t DamageEvent() const { return m_damageEvent; }

private:
    PrivateServer()
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        for (int number = 90; number < 140 && !m_connection; ++number) {
            char lock[32];
            std::snprintf(lock, sizeof lock, "/tmp/.X%d-lock", number);
            struct stat info;
            if (stat(lock, &info) == 0)
                continue;
            char display[16];
            std::snprintf(display, sizeof display, ":%d", number);
            m_display = display;
            m_pid = fork();
            if (m_pid == 0) {
                execl("/usr/bin/Xvfb", "Xvfb", m_display.c_str(), "-screen", "0", "1280x1024x24",
                      "-nolisten", "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int wait = 0; wait < 100 && !m_connection; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                xcb_connection_t* connection = xcb_connect(m_display.c_str(), nullptr);
                if (xcb_connection_has_error(connection)) {
                    xcb_disconnect(connection);
                    int status = 0;
                    if (waitpid(m_pid, &status, WNOHANG) == m_pid) { // display taken meanwhile
                        m_pid = -1;
                        break;
                    }
                    continue;
                }
                m_connection = connection;
            }
            if (!m_connection)
                Stop();
        }
        if (!m_connection)
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (damage && damage->present) {
            // The version must be asked before the extension may be used.
            free(xcb_damage_query_version_reply(
                m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
            xcb_damage_create(m_connection, xcb_generate_id(m_connection), m_root,
                              XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
            m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        }
        xcb_flush(m_connection);
    }

    void Stop()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    std::string m_display;
    pid_t m_pid = -1;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
};

// Ends a child by its id: asked first, killed if it has not gone after five seconds.
void End(pid_t child)
{
    kill(child, SIGTERM);
    for (int wait = 0; wait < 100; ++wait) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

bool Overlaps(const xcb_rectangle_t& a, const xcb_rectangle_t& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Seconds from exec until the program's first painted frame reaches the screen: the first
// damage inside the top-level window it maps. Negative on failure, also when the program
// cannot start, ends first or paints nothing within 30 seconds.
double TimeToFirstPaint(const char* program)
{
    PrivateServer& server = PrivateServer::Get();
    xcb_connection_t* const connection = server.Connection();
    // What the last program left (the root repainted where its window was) is not this one's.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        free(event);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(30);
    const pid_t child = fork();
    if (child < 0)
        return -1.0;
    if (child == 0) {
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    double seconds = -1.0;
    bool ended = false;
    bool mapped = false;
    xcb_rectangle_t window{};
    while (seconds < 0 && !xcb_connection_has_error(connection)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_MAP_NOTIFY && !mapped) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect) {
                    // Without a window manager the window is a child of the root: its place
                    // is in the root's coordinates, as the damage is.
                    xcb_get_geometry_reply_t* place = xcb_get_geometry_reply(
                        connection, xcb_get_geometry(connection, map->window), nullptr);
                    if (place) {
                        window = {place->x, place->y, place->width, place->height};
                        mapped = true;
                        free(place);
                    }
                }
            } else if (type == server.DamageEvent() && mapped && seconds < 0) {
                const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (Overlaps(damage->area, window))
                    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            free(event);
        }
        if (seconds >= 0)
            break;
        if (waitpid(child, nullptr, WNOHANG) == child) {
            ended = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // Short steps, so that a program that has ended is noticed soon.
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    if (!ended)
        End(child);
    return seconds;
}

void FirstPaint(benchmark::State& state, const char* program)
{
    if (!PrivateServer::Get().Ok()) {
        state.SkipWithError("no Xvfb with damage reports");
        return;
    }
    for (auto _ : state) {
        const double seconds = TimeToFirstPaint(program);
        if (seconds < 0) {
            state.SkipWithError("the program painted no window");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void FirstPaintOurs(benchmark::State& state) { FirstPaint(state, VANTILE_PROGRAM); }
void FirstPaintBaseline(benchmark::State& state) { FirstPaint(state, VANTILE_FIRST_PAINT_FLOOR); }
void FirstPaintBareBaseline(benchmark::State& state) { FirstPaint(state, VANTILE_FIRST_PAINT_BARE); }

} // namespace

BENCHMARK(FirstPaintOurs)->Name("FirstPaint/ours")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstPaintBaseline)->Name("FirstPaint/baseline")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// The bare window, against the same measurement of ours.
BENCHMARK(FirstPaintBareBaseline)->Name("FirstPaintBare/baseline")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

#endif
