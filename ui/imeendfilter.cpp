#include "imeendfilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#include <imm.h>

#include <unordered_map>
#endif

namespace vantile {

namespace {

#ifdef Q_OS_WIN
// Qt's own window procedure of each window taken over.
std::unordered_map<HWND, WNDPROC>& OwnProcedures()
{
    static std::unordered_map<HWND, WNDPROC> procedures;
    return procedures;
}

LRESULT CALLBACK EndOfComposition(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto found = OwnProcedures().find(hwnd);
    if (found == OwnProcedures().end())
        return DefWindowProcW(hwnd, message, wParam, lParam);
    const WNDPROC own = found->second;
    if (message == WM_IME_ENDCOMPOSITION) {
        // Qt cancels through the window's input context: without one, the cancel goes
        // nowhere. Qt itself takes the context away for controls without text input.
        const HIMC context = ImmAssociateContext(hwnd, nullptr);
        const LRESULT result = CallWindowProcW(own, hwnd, message, wParam, lParam);
        if (context)
            ImmAssociateContext(hwnd, context);
        return result;
    }
    if (message == WM_NCDESTROY)
        OwnProcedures().erase(found);
    return CallWindowProcW(own, hwnd, message, wParam, lParam);
}
#endif

} // namespace

ImeEndFilter::ImeEndFilter()
{
    if (!UnderWine())
        return;
    QCoreApplication::instance()->installEventFilter(this);
}

bool ImeEndFilter::UnderWine()
{
#ifdef Q_OS_WIN
    // Wine's own ntdll exports its version; Windows' does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

bool ImeEndFilter::eventFilter(QObject* watched, QEvent* event)
{
#ifdef Q_OS_WIN
    // A window's native handle exists once it is shown; take its messages over then.
    if (event->type() == QEvent::Show) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow() && widget->internalWinId()) {
            const HWND hwnd = reinterpret_cast<HWND>(widget->internalWinId());
            if (!OwnProcedures().count(hwnd)) {
                const auto own = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                    hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EndOfComposition)));
                if (own)
                    OwnProcedures()[hwnd] = own;
            }
        }
    }
#else
    Q_UNUSED(watched);
    Q_UNUSED(event);
#endif
    return false;
}

} // namespace vantile
