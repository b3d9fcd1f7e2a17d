// What a user feels: every handler of the program from the input event to the painted frame.
//
// The real program runs under a private X server (Xvfb, Qt's xcb platform). The user's input
// goes in through XTEST, and each handler is timed from the event to the first damage the
// server reports in the region that shows its result: an area of the window the result
// appears in, above a size that keeps a caret's blink out. Beside it runs the floor
// (floor.cpp): the same widgets in plain Qt, making the same visible change from the same
// input. One round runs the whole scenario below once in a fresh process of each, in turns
// that swap their order each round, so that a noisy moment of this shared machine falls on
// both. A row prints the median over the rounds of ours ÷ floor, the range of that ratio, and
// our median as a fraction of a 60 Hz frame; it exits 1 when a row misses its target.
//
// With --wine-program and --wine-floor the Windows program and the floor cross-built with the
// same Qt run under Wine too, in a prefix of this run, for the rows a user there feels most:
// the start, the first plot of the loaded points, and the save. Without a window manager,
// Wine's X windows are the client areas alone, as Qt's own are, and the keyboard follows the
// pointer.

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FrameMs = 1000.0 / 60.0;
// A caret's blink repaints its cursor rectangle, 10 pixels wide: damage must be wider.
constexpr int MinDamageWidth = 12;
constexpr int MinDamageHeight = 6;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Set by SIGINT, SIGTERM or SIGHUP: every wait below then fails, so that the X server, the
// programs and the Wine prefix are ended on the way out as on any failure.
volatile std::sig_atomic_t g_stopped = 0;

// FEEL_TRACE=1 tells each step on stderr, to find where a scenario stalls.
bool TraceOn()
{
    static const bool on = std::getenv("FEEL_TRACE") != nullptr;
    return on;
}

void Trace(const std::string& what)
{
    static const auto t0 = std::chrono::steady_clock::now();
    if (TraceOn())
        std::fprintf(stderr, "feel: %8.3f %s\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), what.c_str());
}

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

struct Window {
    int x = 0, y = 0, w = 0, h = 0;
    bool overrideRedirect = false;
    bool mapped = false;
    int mapOrder = -1;
};

struct Damage {
    xcb_window_t window;
    Rect area;
    Clock::time_point at;
};

// Ends a child by its id: asked first, killed if it has not gone after five seconds.
void End(pid_t child)
{
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    for (int wait = 0; wait < 100; ++wait) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// A private X server, started with -displayfd and ended by its id.
class Server {
public:
    Server()
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw Failure("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // Its complaints about displays already taken are not ours.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        while (poll(&ready, 1, 20000) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, size_t(n));
            if (number.find('\n') != std::string::npos)
                break;
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
            number.pop_back();
        if (number.empty()) {
            End(m_pid);
            throw Failure("Xvfb did not start");
        }
        m_display = ":" + number;
    }
    ~Server() { End(m_pid); }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Our connection: it hears every top-level window come and go, reads the damage of each, sends
// the user's input and asks the program's windows to answer pings.
class Desk {
public:
    explicit Desk(const std::string& display)
    {
        m_c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_c))
            throw Failure("cannot open " + display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_c, &xcb_damage_id);
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(m_c, &xcb_test_id);
        if (!damage || !damage->present || !test || !test->present)
            throw Failure("the X server has no DAMAGE or XTEST");
        free(xcb_damage_query_version_reply(m_c, xcb_damage_query_version(m_c, 1, 1), nullptr));
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        m_protocols = Atom("WM_PROTOCOLS");
        m_ping = Atom("_NET_WM_PING");
        ReadKeymap();
        xcb_flush(m_c);
    }
    ~Desk() { xcb_disconnect(m_c); }

    xcb_keycode_t Key(uint32_t keysym) const
    {
        const auto found = m_keys.find(keysym);
        if (found == m_keys.end())
            throw Failure("no key for keysym " + std::to_string(keysym));
        return found->second;
    }

    // Handles whatever the server has sent, waiting at most timeoutMs for the first event.
    void Pump(int timeoutMs)
    {
        if (g_stopped)
            throw Failure("stopped by a signal");
        pollfd ready{xcb_get_file_descriptor(m_c), POLLIN, 0};
        if (!Drain() && timeoutMs > 0) {
            poll(&ready, 1, timeoutMs);
            Drain();
        }
        if (xcb_connection_has_error(m_c))
            throw Failure("the X connection broke");
    }

    const std::map<xcb_window_t, Window>& Windows() const { return m_windows; }
    std::optional<Window> Find(xcb_window_t id) const
    {
        const auto found = m_windows.find(id);
        if (found == m_windows.end())
            return std::nullopt;
        return found->second;
    }
    int MapCount() const { return m_mapCount; }
    std::size_t DamageCount() const { return m_damage.size(); }
    const Damage& DamageAt(std::size_t i) const { return m_damage[i]; }
    void ForgetDamage() { m_damage.clear(); }

    // The first ordinary window mapped after the given count of maps.
    std::optional<xcb_window_t> MappedAfter(int count, bool overrideRedirect = false) const
    {
        std::optional<xcb_window_t> best;
        int order = 1 << 30;
        for (const auto& [id, w] : m_windows) {
            // Wine maps small windows of its own; the program's are larger.
            if (w.mapped && w.mapOrder >= count && w.overrideRedirect == overrideRedirect && w.mapOrder < order
                && (overrideRedirect || (w.w >= 100 && w.h >= 60))) {
                best = id;
                order = w.mapOrder;
            }
        }
        return best;
    }

    xcb_window_t WaitMapped(int count, double timeoutMs, bool overrideRedirect = false)
    {
        const auto t0 = Clock::now();
        while (MsSince(t0) < timeoutMs) {
            if (const auto w = MappedAfter(count, overrideRedirect))
                return *w;
            Pump(20);
        }
        throw Failure("no new window was mapped in " + std::to_string(int(timeoutMs / 1000)) + " s");
    }

    void Motion(int x, int y)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        xcb_flush(m_c);
    }
    void Button(bool press)
    {
        xcb_test_fake_input(m_c, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_flush(m_c);
    }
    void KeyEvent(xcb_keycode_t key, bool press)
    {
        xcb_test_fake_input(m_c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_flush(m_c);
    }

    void Move(xcb_window_t window, int x, int y)
    {
        const uint32_t values[] = {uint32_t(x), uint32_t(y)};
        xcb_configure_window(m_c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(m_c);
        const auto t0 = Clock::now();
        while (MsSince(t0) < 5000) {
            const auto w = Find(window);
            if (w && w->x == x && w->y == y)
                return;
            Pump(20);
        }
        throw Failure("a window did not move");
    }

    // Whether every pixel of the area of the window has the colour.
    bool Is(xcb_window_t window, const Rect& area, uint32_t rgb)
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(area.x), int16_t(area.y), uint16_t(area.w),
                          uint16_t(area.h), ~0u),
            nullptr);
        if (!image)
            return false;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        const bool all = count >= area.w * area.h
                         && std::all_of(pixels, pixels + count, [rgb](uint32_t p) { return (p & 0xffffff) == rgb; });
        free(image);
        return all;
    }

    xcb_window_t Focus()
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
        const xcb_window_t focus = reply ? reply->focus : 0;
        free(reply);
        return focus;
    }

    void FocusFollowsPointer()
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }

    // The top-level window under the pointer.
    xcb_window_t Under()
    {
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_root), nullptr);
        const xcb_window_t child = reply ? reply->child : 0;
        free(reply);
        return child;
    }

    // Asks the window to answer, which it does once its program has handled all that came
    // before; false if no answer comes.
    bool Ping(xcb_window_t window, double timeoutMs)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_protocols;
        message.data.data32[0] = m_ping;
        message.data.data32[1] = ++m_pingSerial;
        message.data.data32[2] = window;
        xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
        const auto t0 = Clock::now();
        while (MsSince(t0) < timeoutMs) {
            if (m_pongSerial == m_pingSerial)
                return true;
            Pump(10);
        }
        return false;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        free(reply);
        return atom;
    }

    void ReadKeymap()
    {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, uint8_t(count)), nullptr);
        if (!map)
            throw Failure("no keyboard map");
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count; ++k) {
            const xcb_keysym_t sym = syms[k * map->keysyms_per_keycode];
            if (sym && !m_keys.count(sym))
                m_keys[sym] = xcb_keycode_t(setup->min_keycode + k);
        }
        free(map);
    }

    bool Drain()
    {
        bool any = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            any = true;
            Handle(event);
            free(event);
        }
        return any;
    }

    void Handle(xcb_generic_event_t* event)
    {
        const uint8_t type = event->response_type & 0x7F;
        if (type == m_damageEvent) {
            const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            Damage damage{d->drawable, {d->area.x, d->area.y, d->area.width, d->area.height}, Clock::now()};
            if (const auto top = m_topOf.find(d->drawable); top != m_topOf.end()) {
                damage.window = top->second.window;
                damage.area.x += top->second.dx;
                damage.area.y += top->second.dy;
            }
            if (TraceOn())
                Trace("damage " + std::to_string(d->drawable) + " -> " + std::to_string(damage.window) + " " +
                  std::to_string(damage.area.x) + "," + std::to_string(damage.area.y) + " " +
                  std::to_string(damage.area.w) + "x" + std::to_string(damage.area.h));
            m_damage.push_back(damage);
            return;
        }
        switch (type) {
        case XCB_CREATE_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
            // Made now, before the program can paint into the window. Wine paints into a
            // child of its top-level window: the children are watched too, and their damage
            // counts as the top-level's, moved by their place in it.
            xcb_damage_create(m_c, xcb_generate_id(m_c), e->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
            if (e->parent != m_root) {
                const auto top = m_topOf.find(e->parent);
                if (top != m_topOf.end() || m_windows.count(e->parent)) {
                    const xcb_window_t topLevel = top != m_topOf.end() ? top->second.window : e->parent;
                    const int dx = top != m_topOf.end() ? top->second.dx : 0;
                    const int dy = top != m_topOf.end() ? top->second.dy : 0;
                    m_topOf[e->window] = {topLevel, dx + e->x, dy + e->y};
                }
                xcb_flush(m_c);
                return;
            }
            const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_c, e->window, XCB_CW_EVENT_MASK, &mask);
            Window& w = m_windows[e->window];
            w = {e->x, e->y, e->width, e->height, bool(e->override_redirect), false, -1};
            xcb_flush(m_c);
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (e->event != m_root)
                return; // a child moved inside its window: not followed
            const auto found = m_windows.find(e->window);
            if (found != m_windows.end()) {
                found->second.x = e->x;
                found->second.y = e->y;
                found->second.w = e->width;
                found->second.h = e->height;
            }
            return;
        }
        case XCB_MAP_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (e->event != m_root)
                return;
            const auto found = m_windows.find(e->window);
            if (found != m_windows.end()) {
                found->second.mapped = true;
                found->second.mapOrder = m_mapCount++;
                Trace("mapped " + std::to_string(e->window) + " " + std::to_string(found->second.w) + "x" +
                      std::to_string(found->second.h));
            } else {
                Trace("mapped unknown " + std::to_string(e->window));
            }
            return;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            if (e->event != m_root)
                return;
            const auto found = m_windows.find(e->window);
            if (found != m_windows.end())
                found->second.mapped = false;
            return;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            m_windows.erase(e->window);
            m_topOf.erase(e->window);
            return;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (e->type == m_protocols && e->data.data32[0] == m_ping)
                m_pongSerial = e->data.data32[1];
            return;
        }
        default:
            return;
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_ping = 0;
    uint32_t m_pingSerial = 0;
    uint32_t m_pongSerial = 0;
    std::map<uint32_t, xcb_keycode_t> m_keys;
    std::map<xcb_window_t, Window> m_windows;
    struct Inside {
        xcb_window_t window;
        int dx, dy;
    };
    std::map<xcb_window_t, Inside> m_topOf; // a top-level's descendants, with their places
    int m_mapCount = 0;
    std::vector<Damage> m_damage;
};

// Keysyms used.
constexpr uint32_t KeyDown = 0xff54;
constexpr uint32_t KeyReturn = 0xff0d;

// A point file of 100 named points spread over the paper; the second set differs in every
// name and place, so that loading one after the other changes every cell.
std::string PointFile(int set, int longRow)
{
    std::string out;
    for (int k = 0; k < 100; ++k) {
        std::string name = set == 0 ? "\x93\x5f" : "\x96\xbc"; // 点, 名 in code page 932
        name += std::to_string(k + 1);
        if (k == longRow) {
            // The longest name a cell holds: 点 and digits, 32,767 characters in all.
            std::string longName;
            int characters = 0;
            while (characters < 32767) {
                if (characters % 5 == 0) {
                    longName += "\x93\x5f";
                } else {
                    longName += char('0' + characters % 10);
                }
                ++characters;
            }
            name = longName;
        }
        const double x = (k % 10 - 4.5) * 2.5 + set * 0.5;
        const double y = (k / 10 - 4.5) * 2.5 - set * 0.5;
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "%g,%g", x, y);
        out += "\"" + name + "\"," + numbers + "\r\n";
    }
    return out;
}

// The Wine prefix of this run, made on first use and removed at exit with its server ended.
std::string& WinePrefix()
{
    static std::string prefix;
    return prefix;
}

int RunWait(const std::vector<std::string>& command, const std::string& display)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("WINEPREFIX", WinePrefix().c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        std::vector<char*> argv;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

struct WineSetup {
    std::string display;
    explicit WineSetup(const std::string& d) : display(d)
    {
        WinePrefix() = (std::filesystem::temp_directory_path() / ("vantile-feel-wine-" + std::to_string(getpid()))).string();
        if (RunWait({"wineboot", "-i"}, display) != 0)
            throw Failure("wineboot failed");
        (void)RunWait({"wineserver", "-w"}, display);
    }
    ~WineSetup()
    {
        (void)RunWait({"wineserver", "-k"}, display);
        std::error_code ignored;
        std::filesystem::remove_all(WinePrefix(), ignored);
    }
};

// One scenario's times, in milliseconds, by row: every sample.
using Times = std::map<std::string, std::vector<double>>;

struct ProgramSide {
    std::string name;
    std::vector<std::string> command; // argv
    bool wine = false;
};

// One fresh process of a program, taken through the scenario.
class Session {
public:
    Session(Desk& desk, const ProgramSide& side, const std::string& display, const std::filesystem::path& folder,
            Times& times)
        : m_desk(desk), m_side(side), m_display(display), m_folder(folder), m_times(times)
    {
    }
    ~Session()
    {
        // FEEL_SHOT=FILE keeps the screen as a stalled scenario left it.
        if (std::uncaught_exceptions() && std::getenv("FEEL_SHOT")) {
            const std::string command = "DISPLAY=" + m_display + " import -window root " + std::getenv("FEEL_SHOT");
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "feel: no screenshot\n");
        }
        End(m_pid);
    }

    void Start()
    {
        const int before = m_desk.MapCount();
        m_desk.ForgetDamage();
        const auto t0 = Clock::now();
        m_pid = fork();
        if (m_pid == 0) {
            if (chdir(m_folder.c_str()) != 0)
                _exit(126);
            setenv("DISPLAY", m_display.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("NO_AT_BRIDGE", "1", 1);
            setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
            if (m_side.wine) {
                setenv("WINEPREFIX", WinePrefix().c_str(), 1);
                setenv("WINEDEBUG", "-all", 1);
            }
            std::vector<char*> argv;
            for (const std::string& a : m_side.command)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Only a bound on a hang: under Wine the first start in a new prefix can be slow on two
        // busy cores.
        const double patience = m_side.wine ? 180000 : 20000;
        m_main = m_desk.WaitMapped(before, patience);
        const double ms = WaitDamage(m_main, std::nullopt, 0, t0, patience);
        m_times["start"].push_back(ms);
        Trace(m_side.name + " started");
        const Window w = *m_desk.Find(m_main);
        Settle(m_main);
        // With no window manager, Wine's X window is the client area alone, as Qt's is: the
        // frame it leaves to a manager is never drawn.
        m_tpp = 8115.0 / w.w;
        m_menuBar = w.h - Px(7140);
        if (!m_desk.Is(m_main, PaperArea(), 0xffffff))
            throw Failure(m_side.name + ": the blank paper is not where it should be");
    }

    // Client places in twips, in a window's coordinates below its menu bar.
    int Px(double twips) const { return int(std::floor(twips / m_tpp + 0.5)); }
    Rect Client(double left, double top, double width, double height, int menuBar) const
    {
        return {Px(left), menuBar + Px(top), Px(left + width) - Px(left), Px(top + height) - Px(top)};
    }
    std::pair<int, int> Screen(xcb_window_t window, const Rect& r) const
    {
        const Window w = *m_desk.Find(window);
        return {w.x + r.x + r.w / 2, w.y + r.y + r.h / 2};
    }
    Rect MainRect(double l, double t, double w, double h) const { return Client(l, t, w, h, m_menuBar); }
    Rect TableRect(double l, double t, double w, double h) const { return Client(l, t, w, h, m_tableMenuBar); }
    Rect PaperArea() const
    {
        const Rect r = MainRect(120, 120, 6135, 6135);
        return {r.x + 2, r.y + 2, r.w - 4, r.h - 4};
    }

    // Waits for the first damage since `from` on the window, inside `region` when given, of at
    // least the size that excludes a caret; returns the milliseconds since t0.
    double WaitDamage(xcb_window_t window, std::optional<Rect> region, std::size_t from, Clock::time_point t0,
                      double timeoutMs = 10000)
    {
        while (MsSince(t0) < timeoutMs) {
            for (std::size_t i = from; i < m_desk.DamageCount(); ++i) {
                const Damage& d = m_desk.DamageAt(i);
                if (d.window != window || d.area.w < MinDamageWidth || d.area.h < MinDamageHeight)
                    continue;
                if (region && !region->Overlaps(d.area))
                    continue;
                return std::chrono::duration<double, std::milli>(d.at - t0).count();
            }
            from = m_desk.DamageCount();
            Pump(5);
        }
        throw Failure(m_side.name + ": nothing was painted in time");
    }

    // The program has handled everything sent and painted what it had to.
    void Settle(xcb_window_t window, int quietMs = 60)
    {
        const auto p0 = Clock::now();
        if (!m_desk.Ping(window, 10000))
            throw Failure(m_side.name + ": a window did not answer");
        if (MsSince(p0) > 100)
            Trace("ping took " + std::to_string(MsSince(p0)));
        auto quietSince = Clock::now();
        std::size_t seen = m_desk.DamageCount();
        const auto t0 = Clock::now();
        // A default button that pulses (as Windows' style draws it under Wine) repaints its
        // own rectangle over and over: after its third time that rectangle is the pulse.
        std::map<std::tuple<xcb_window_t, int, int, int, int>, int> repeats;
        while (MsSince(quietSince) < quietMs && MsSince(t0) < 5000) {
            Pump(5);
            for (; seen < m_desk.DamageCount(); ++seen) {
                const Damage& d = m_desk.DamageAt(seen);
                if (d.area.w < MinDamageWidth || d.area.h < MinDamageHeight)
                    continue;
                if (++repeats[{d.window, d.area.x, d.area.y, d.area.w, d.area.h}] <= 3)
                    quietSince = Clock::now();
            }
        }
        if (MsSince(t0) > 300)
            Trace("settle took " + std::to_string(MsSince(t0)));
        m_desk.ForgetDamage();
    }

    void Pump(int ms)
    {
        m_desk.Pump(ms);
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw Failure(m_side.name + ": the program ended");
        }
    }

    // A click whose release is the input timed; the press has been handled before it.
    void Press(xcb_window_t window, const Rect& control)
    {
        const auto [x, y] = Screen(window, control);
        m_desk.Motion(x, y);
        Settle(window, 20);
        m_desk.Button(true);
        Settle(window, 20);
    }
    Clock::time_point Release()
    {
        m_desk.ForgetDamage();
        const auto t0 = Clock::now();
        m_desk.Button(false);
        return t0;
    }
    void Click(xcb_window_t window, const Rect& control)
    {
        Press(window, control);
        Release();
        Settle(window);
    }
    double TimedClick(xcb_window_t window, const Rect& control, xcb_window_t shows, std::optional<Rect> region)
    {
        Press(window, control);
        const auto t0 = Release();
        const double ms = WaitDamage(shows, region, 0, t0);
        Settle(window);
        return ms;
    }

    void WaitFocus(xcb_window_t window, const Rect& spot)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (m_side.wine && attempt == 0) {
                // As the X server has it with no window manager: a Wine window that had the
                // focus and went (the prefix's first start shows one) leaves none.
                if (m_desk.Focus() != window)
                    m_desk.FocusFollowsPointer();
                Click(window, spot);
                continue;
            }
            const auto t0 = Clock::now();
            while (MsSince(t0) < 1000) {
                if (m_desk.Focus() == window)
                    return;
                // Wine, with no window manager to hand it the focus, leaves the keyboard to
                // follow the pointer: a click has made the window active, and the keys go
                // where the pointer stands.
                if (m_side.wine && m_desk.Focus() == XCB_INPUT_FOCUS_POINTER_ROOT
                    && m_desk.Under() == window)
                    return;
                Pump(10);
            }
            Trace("focus on " + std::to_string(m_desk.Focus()) + ", pointer over " + std::to_string(m_desk.Under()) +
                  ", not " + std::to_string(window));
            Click(window, spot);
        }
        throw Failure(m_side.name + ": a window does not take the keyboard (the focus is on " +
                      std::to_string(m_desk.Focus()) + ", the pointer over " + std::to_string(m_desk.Under()) +
                      ", the window is " + std::to_string(window) + ")");
    }

    double TimedKey(xcb_window_t window, uint32_t keysym, xcb_window_t shows, std::optional<Rect> region)
    {
        const xcb_keycode_t key = m_desk.Key(keysym);
        m_desk.ForgetDamage();
        const auto t0 = Clock::now();
        m_desk.KeyEvent(key, true);
        const double ms = WaitDamage(shows, region, 0, t0);
        m_desk.KeyEvent(key, false);
        Settle(window);
        return ms;
    }
    void Key(xcb_window_t window, uint32_t keysym)
    {
        const xcb_keycode_t key = m_desk.Key(keysym);
        m_desk.KeyEvent(key, true);
        m_desk.KeyEvent(key, false);
        Settle(window);
    }

    // Opens the window's menu and clicks an item: the first, or the last.
    void Menu(xcb_window_t window, bool last)
    {
        Trace(m_side.name + " menu");
        const int before = m_desk.MapCount();
        const int top = window == m_main ? m_menuBar : m_tableMenuBar;
        // The menu's title stands at the left of the bar right above the client area.
        Click(window, Rect{8, 0, 48, top});
        const xcb_window_t popup = m_desk.WaitMapped(before, 5000, true);
        const Window p = *m_desk.Find(popup);
        const int y = last ? p.h - 14 : 14;
        m_desk.Motion(p.x + p.w / 2, p.y + y);
        Settle(window, 30);
        m_desk.Button(true);
        m_desk.Button(false);
        const auto t0 = Clock::now();
        while (m_desk.Find(popup) && m_desk.Find(popup)->mapped && MsSince(t0) < 5000)
            Pump(10);
        Settle(window);
    }

    void Record(const char* row, double ms)
    {
        Trace(m_side.name + " " + row + " " + std::to_string(ms / FrameMs) + " frame");
        m_times[row].push_back(ms);
    }

    void MainSteps(int repeats)
    {
        const Rect paper = PaperArea();
        const Rect bare = MainRect(7200, 3000, 10, 10);
        Click(m_main, bare); // the first click activates the window
        for (int i = 0; i < repeats; ++i) {
            Record("axes", TimedClick(m_main, MainRect(6480, 480, 1455, 495), m_main, paper));
            Record("grid", TimedClick(m_main, MainRect(6480, 1080, 1455, 495), m_main, paper));
        }
        for (int i = 0; i < repeats; ++i)
            Record("zoom", TimedClick(m_main, MainRect(6480, 2040, 1455, 495), m_main, paper));
        // Presses on the paper move the origin; the last puts it back in the middle.
        const double places[][2] = {{2500, 2500}, {3500, 3300}, {3200, 3000}};
        for (int i = 0; i < repeats; ++i) {
            const double* at = places[i % 3];
            const Rect spot{paper.x + Px(at[0]), paper.y + Px(at[1]), 1, 1};
            const auto [x, y] = Screen(m_main, spot);
            m_desk.Motion(x, y);
            Settle(m_main, 20);
            m_desk.ForgetDamage();
            const auto t0 = Clock::now();
            m_desk.Button(true);
            Record("press", WaitDamage(m_main, paper, 0, t0));
            m_desk.Button(false);
            Settle(m_main);
        }
        // Back to the first spacing: four more steps make five.
        for (int i = repeats; i < 5; ++i)
            Click(m_main, MainRect(6480, 2040, 1455, 495));
    }

    void TableSteps(int repeats)
    {
        const int before = m_desk.MapCount();
        Press(m_main, MainRect(6480, 3720, 1455, 495));
        const auto t0 = Release();
        m_table = m_desk.WaitMapped(before, 10000);
        Record("table-open", WaitDamage(m_table, std::nullopt, 0, t0));
        Settle(m_table);
        m_desk.Move(m_table, 620, 10);
        Settle(m_table);
        const Window t = *m_desk.Find(m_table);
        m_tableMenuBar = t.h - Px(2430);
        Click(m_table, TableRect(3500, 250, 10, 10));
        Menu(m_table, true); // データのセーブ・ロード
        const Rect rows = TableRect(120, 480, 3255, 1815);
        Click(m_table, TableRect(240, 4800, 1575, 495)); // データを読み出す: the list
        Load(0, true);
        for (int i = 0; i < repeats + 2; ++i) {
            Click(m_table, TableRect(960, 480 + 360 * 4, 1095, 375)); // Xbar(4)
            WaitFocus(m_table, TableRect(960, 480 + 360 * 4, 1095, 375));
            Record("down-scroll", TimedKey(m_table, KeyDown, m_table, rows));
        }
        for (int i = 0; i < repeats; ++i) {
            Click(m_table, TableRect(2160, 480 + 360 * 4, 1215, 375)); // Ybar(4)
            WaitFocus(m_table, TableRect(2160, 480 + 360 * 4, 1215, 375));
            Record("enter-next-row", TimedKey(m_table, KeyReturn, m_table, rows));
        }
        for (int i = 0; i < repeats; ++i)
            Save();
        for (int i = 0; i < repeats; ++i) {
            Click(m_table, TableRect(240, 4800, 1575, 495));
            Load((i + 1) % 2, false);
        }
    }

    // Double-clicks entry `entry` of the file list, moves the question out of the way and
    // answers it with Enter, timed to the cells painted.
    void Load(int entry, bool first)
    {
        Trace(m_side.name + " load entry " + std::to_string(entry));
        const Rect list = TableRect(2040, 4080, 1815, 1170);
        const int itemHeight = 13; // the list's rows in the program's 9 pt font
        const Rect item{list.x + 4, list.y + 2 + itemHeight * entry, list.w / 2, itemHeight};
        const auto [x, y] = Screen(m_table, item);
        m_desk.Motion(x, y);
        Settle(m_table, 20);
        const int mapped = m_desk.MapCount();
        for (int i = 0; i < 2; ++i) {
            m_desk.Button(true);
            m_desk.Button(false);
        }
        const xcb_window_t box = m_desk.WaitMapped(mapped, 10000);
        Settle(box);
        m_desk.Move(box, 1100, 700);
        Settle(box);
        WaitFocus(box, {2, 2, 4, 4});
        const double ms = TimedKey(m_table, KeyReturn, m_table, TableRect(120, 480, 3255, 1815));
        if (!first)
            Record("load", ms);
        WaitGone(box);
        Settle(m_table);
    }

    void WaitGone(xcb_window_t window)
    {
        const auto t0 = Clock::now();
        while (MsSince(t0) < 5000) {
            const auto w = m_desk.Find(window);
            if (!w || !w->mapped)
                return;
            Pump(10);
        }
        throw Failure(m_side.name + ": a box did not close");
    }

    void PlotSteps(int repeats)
    {
        const Rect paper = PaperArea();
        Click(m_main, MainRect(7200, 3000, 10, 10));
        WaitFocus(m_main, MainRect(7200, 3000, 10, 10));
        Click(m_main, MainRect(6480, 480, 1455, 495)); // axes, so that the dots lie on a grid
        Record("plot", TimedClick(m_main, MainRect(6480, 4440, 1455, 495), m_main, paper));
        Record("show-first", TimedClick(m_main, MainRect(6720, 5520, 735, 255), m_main, paper));
        for (int i = 0; i < repeats; ++i) {
            Record("hide", TimedClick(m_main, MainRect(6720, 5880, 735, 255), m_main, paper));
            Record("show", TimedClick(m_main, MainRect(6720, 5520, 735, 255), m_main, paper));
        }
        // The pointer over the bare paper, then onto a label: the label of the point at
        // (−11.25, −11.25), whose corner lies 130 twips left of and 50 below its dot.
        for (int i = 0; i < repeats; ++i) {
            const int k = 90 + (3 * i) % 10; // the top row: no label lies over their corners
            const double x = (k % 10 - 4.5) * 2.5;
            const double y = (k / 10 - 4.5) * 2.5;
            const double left = 3200 + x * 100 - 130;
            const double top = 3000 - y * 100 + 50;
            const Rect onLabel{paper.x + Px(left) + 3, paper.y + Px(top) + 3, 1, 1};
            const Rect bareSpot{paper.x + Px(300), paper.y + Px(300 + 600 * (i % 8)), 1, 1};
            auto [bx, by] = Screen(m_main, bareSpot);
            m_desk.Motion(bx, by);
            Settle(m_main);
            auto [lx, ly] = Screen(m_main, onLabel);
            Trace("popup at " + std::to_string(lx) + "," + std::to_string(ly) + " bare " + std::to_string(bx) + "," + std::to_string(by));
            m_desk.ForgetDamage();
            const auto t0 = Clock::now();
            // Onto the label in two steps, as a hand moves it.
            m_desk.Motion(lx, ly);
            m_desk.Motion(lx + 2, ly + 2);
            Record("popup", WaitDamage(m_main, paper, 0, t0));
            Settle(m_main);
        }
        for (int i = 0; i < repeats; ++i) {
            Click(m_main, MainRect(6480, 2040, 1455, 495)); // 拡大する erases the dots
            Record("plot-after-zoom", TimedClick(m_main, MainRect(6480, 4440, 1455, 495), m_main, paper));
        }
    }

    void UnitSteps(int repeats)
    {
        Click(m_main, MainRect(7200, 3000, 10, 10));
        const int before = m_desk.MapCount();
        Menu(m_main, false); // 各種設定
        const xcb_window_t dialog = m_desk.WaitMapped(before, 10000);
        Settle(dialog);
        m_desk.Move(dialog, 1300, 10);
        Settle(dialog);
        const Window d = *m_desk.Find(dialog);
        const double dtpp = m_tpp;
        auto rect = [&](double l, double t, double w, double h) {
            return Rect{int(l / dtpp), int(t / dtpp), int(w / dtpp), int(h / dtpp)};
        };
        (void)d;
        const Rect units = MainRect(1920, 6720, 4935, 255);
        const uint32_t letters[][2] = {{'m', 'k'}, {'k', 'm'}};
        for (int i = 0; i < repeats; ++i) {
            const Rect box1 = rect(240, 1680, 2055, 375);
            Click(dialog, box1);
            WaitFocus(dialog, box1);
            Key(dialog, letters[i % 2][0]);
            const Rect box2 = rect(240, 2760, 2055, 375);
            Click(dialog, box2);
            Key(dialog, letters[i % 2][1]);
            Press(dialog, rect(120, 3480, 975, 495));
            const auto t0 = Release();
            Record("units-ok", WaitDamage(m_main, units, 0, t0));
            Settle(m_main);
            // Shown again from the menu with the texts typed; the boxes keep them.
            const int again = m_desk.MapCount();
            Click(m_main, MainRect(7200, 3000, 10, 10));
            Menu(m_main, false);
            (void)m_desk.WaitMapped(again, 10000);
            Settle(dialog);
        }
    }

    // Under Wine, where each process starts slowly: the first plot of the 100 named points
    // loaded through the table window, then the saves.
    void WineSteps(int repeats)
    {
        const Rect paper = PaperArea();
        const Rect bare = MainRect(7200, 3000, 10, 10);
        Click(m_main, bare);
        Click(m_main, MainRect(6480, 480, 1455, 495)); // axes, so that the dots lie on a grid
        const int before = m_desk.MapCount();
        Click(m_main, MainRect(6480, 3720, 1455, 495));
        m_table = m_desk.WaitMapped(before, 20000);
        Settle(m_table);
        m_desk.Move(m_table, 620, 10);
        Settle(m_table);
        m_tableMenuBar = m_desk.Find(m_table)->h - Px(2430);
        Click(m_table, TableRect(3500, 250, 10, 10));
        Menu(m_table, true); // データのセーブ・ロード
        Click(m_table, TableRect(240, 4800, 1575, 495)); // データを読み出す: the list
        Load(0, true);
        Click(m_main, bare);
        WaitFocus(m_main, bare);
        Record("plot", TimedClick(m_main, MainRect(6480, 4440, 1455, 495), m_main, paper));
        Click(m_table, TableRect(3500, 250, 10, 10));
        for (int i = 0; i < repeats; ++i)
            Save();
    }

    // データを保存する, timed to the 保存完了！ box painted; Enter closes the box.
    void Save()
    {
        const int mapped = m_desk.MapCount();
        Press(m_table, TableRect(240, 4080, 1575, 495));
        const auto s0 = Release();
        const xcb_window_t box = m_desk.WaitMapped(mapped, 10000);
        Record("save", WaitDamage(box, std::nullopt, 0, s0));
        Settle(box);
        WaitFocus(box, {2, 2, 4, 4});
        Key(m_table, KeyReturn);
        WaitGone(box);
        Settle(m_table);
    }

private:
    Desk& m_desk;
    const ProgramSide& m_side;
    std::string m_display;
    std::filesystem::path m_folder;
    Times& m_times;
    pid_t m_pid = -1;
    xcb_window_t m_main = 0;
    xcb_window_t m_table = 0;
    double m_tpp = 15.0;
    int m_menuBar = 0;     // the main window's client top, in its window
    int m_tableMenuBar = 0; // the table window's
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

struct RowTarget {
    std::string name;
    bool frameTarget = true; // held to a quarter of a frame as well as to the ratio
    bool beatsFloor = false; // held to the frame even where the floor itself misses it
};

struct Options {
    std::string program;
    std::string floor;
    std::string wineProgram;
    std::string wineFloor;
    int rounds = 11;
    int warmup = 1;
    int repeats = 3;
    int longRow = -1;
    bool wineOnly = false;
};

// Runs the rounds of one pair of sides; returns every row's per-round medians of each side.
std::map<std::string, std::pair<std::vector<double>, std::vector<double>>>
RunRounds(Desk& desk, const std::string& display, const ProgramSide& ours, const ProgramSide& floor, const Options& o,
          bool wine)
{
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> rows;
    for (int round = 0; round < o.warmup + o.rounds; ++round) {
        std::map<std::string, Times> byName;
        const ProgramSide* order[2] = {&ours, &floor};
        if (round % 2)
            std::swap(order[0], order[1]);
        for (const ProgramSide* side : order) {
            const std::filesystem::path folder =
                std::filesystem::temp_directory_path() / ("vantile-feel-" + std::to_string(getpid()) + "-" + side->name);
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            for (int set = 0; set < 2; ++set) {
                std::ofstream file(folder / (set == 0 ? "feel.kq" : "feel2.kq"), std::ios::binary);
                file << PointFile(set, set == 0 ? o.longRow : -1);
            }
            Times& times = byName[side->name];
            {
                Session session(desk, *side, display, folder, times);
                session.Start();
                if (wine) {
                    session.WineSteps(o.repeats);
                } else {
                    session.MainSteps(o.repeats);
                    session.TableSteps(o.repeats);
                    session.PlotSteps(o.repeats);
                    session.UnitSteps(o.repeats);
                }
            }
            std::filesystem::remove_all(folder);
        }
        if (round < o.warmup)
            continue;
        for (const auto& [row, samples] : byName[ours.name])
            rows[row].first.push_back(Median(samples));
        for (const auto& [row, samples] : byName[floor.name])
            rows[row].second.push_back(Median(samples));
        std::fprintf(stderr, "round %d of %d done\n", round + 1 - o.warmup, o.rounds);
    }
    return rows;
}

bool PrintRows(const char* prefix, const std::vector<RowTarget>& targets,
               const std::map<std::string, std::pair<std::vector<double>, std::vector<double>>>& rows,
               double ratioTarget, bool enforce)
{
    bool ok = true;
    for (const RowTarget& row : targets) {
        const auto found = rows.find(row.name);
        const std::string name = std::string(prefix) + row.name;
        if (found == rows.end() || found->second.first.empty()) {
            std::printf("%-24s %s\n", name.c_str(), "missing");
            ok = false;
            continue;
        }
        const auto& [ours, floor] = found->second;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ours.size() && i < floor.size(); ++i)
            ratios.push_back(ours[i] / floor[i]);
        const double ratio = Median(ratios);
        const double frame = Median(ours) / FrameMs;
        const double floorFrame = Median(floor) / FrameMs;
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        const bool ratioMiss = ratio > ratioTarget;
        // Where the plain-Qt floor itself takes more than a quarter of a frame, no program
        // with these widgets can be held to it: the row is held to the ratio, and says so.
        // A row that the program makes in far less than its floor is held to the frame all
        // the same, so that the gain cannot slip back unseen.
        const bool floorOver = floorFrame > 0.25 && !row.beatsFloor;
        const bool frameHeld = row.frameTarget && !floorOver;
        const bool frameMiss = frameHeld && frame > 0.25;
        char target[48];
        std::snprintf(target, sizeof target,
                      frameHeld ? "<= %.2fx, <= 0.25 fr" : row.frameTarget ? "<= %.2fx (floor>0.25)" : "<= %.2fx",
                      ratioTarget);
        std::printf("%-24s %7.2f  %5.2f-%-5.2f %7.3f %7.3f  %-22s %3zu%s\n", name.c_str(), ratio, *low, *high,
                    frame, floorFrame, enforce ? target : "-", ratios.size(),
                    enforce && (ratioMiss || frameMiss) ? "  MISSED" : "");
        if (enforce && (ratioMiss || frameMiss))
            ok = false;
    }
    return ok;
}

void PrintHead(const char* title)
{
    std::printf("\n%s\n%-24s %7s  %-11s %7s %7s  %-20s %3s\n", title, "row", "ratio", "range", "frame",
                "floor", "target", "n");
    std::printf("(ratio: median over the rounds of ours / floor; range: its lowest and highest round;\n"
                " frame, floor: the medians as a fraction of a 60 Hz frame; n: rounds)\n");
}

int Usage()
{
    std::fprintf(stderr, "usage: feel --program PATH --floor PATH [--rounds N] [--warmup N] [--repeats N]\n"
                         "            [--long-name] [--wine-program EXE --wine-floor EXE] [--wine-only]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw Failure("missing value after " + a);
            return argv[++i];
        };
        // The programs run in folders of their own.
        auto path = [&]() { return std::filesystem::absolute(value()).string(); };
        if (a == "--program")
            o.program = path();
        else if (a == "--floor")
            o.floor = path();
        else if (a == "--wine-program")
            o.wineProgram = path();
        else if (a == "--wine-floor")
            o.wineFloor = path();
        else if (a == "--rounds")
            o.rounds = std::stoi(value());
        else if (a == "--warmup")
            o.warmup = std::stoi(value());
        else if (a == "--repeats")
            o.repeats = std::stoi(value());
        else if (a == "--long-name")
            o.longRow = 5;
        else if (a == "--wine-only")
            o.wineOnly = true;
        else
            return Usage();
    }
    if ((o.program.empty() || o.floor.empty()) && !o.wineOnly)
        return Usage();
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction stop {};
    stop.sa_handler = [](int) { g_stopped = 1; };
    sigemptyset(&stop.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &stop, nullptr);
    try {
        Server server;
        Desk desk(server.Display());
        bool ok = true;
        const std::vector<RowTarget> rows = {
            {"start", false}, {"axes"}, {"grid"}, {"zoom"}, {"plot"}, {"plot-after-zoom"}, {"show-first", true, true},
            {"show", true, true}, {"hide"}, {"press"}, {"popup"}, {"table-open", false}, {"down-scroll"},
            {"enter-next-row"}, {"save"}, {"load"}, {"units-ok"}};
        if (!o.wineOnly) {
            const ProgramSide ours{"ours", {o.program}};
            const ProgramSide floor{"floor", {o.floor}};
            const auto times = RunRounds(desk, server.Display(), ours, floor, o, false);
            PrintHead(o.longRow >= 0 ? "What users feel, with a 32,767-character name in a cell and on a label "
                                       "(ours / plain-Qt floor; frame = our median / 16.7 ms)"
                                     : "What users feel (ours / plain-Qt floor; frame = our median / 16.7 ms)");
            ok = PrintRows("feel/", rows, times, 1.25, true);
        }
        if (!o.wineProgram.empty() && !o.wineFloor.empty()) {
            const ProgramSide ours{"wine-ours", {"/usr/bin/wine", o.wineProgram}, true};
            const ProgramSide floor{"wine-floor", {"/usr/bin/wine", o.wineFloor}, true};
            Options wine = o;
            wine.longRow = -1;
            WineSetup setup(server.Display());
            const auto times = RunRounds(desk, server.Display(), ours, floor, wine, true);
            PrintHead("The Windows program under Wine (ours / the plain-Qt floor cross-built with the same Qt)");
            // Under Wine each row is held to its ratio alone: a bare Qt window there takes
            // many frames to start and over a frame to show a box, and its plot comes near a
            // quarter frame, all of it Wine's drawing of Qt's windows, which no program
            // built with this Qt can go under.
            const bool wineOk =
                PrintRows("feel-wine/", {{"start", false}, {"plot", false}, {"save", false}}, times, 1.25, true);
            std::printf("(under Wine, not on Windows itself; no frame target: see the floor's column)\n");
            ok = ok && wineOk;
        }
        std::fflush(stdout);
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "feel: %s\n", e.what());
        return 1;
    }
}
