// The taskbar identity of the program's windows: the application id and the relaunch
// command that a taskbar pin runs, naming the Start menu entry's launcher beside the
// program. Wine keeps no window properties that could be read back, so the test stands in
// for the two system calls through this executable's import table (the library is linked
// into it) and records what the windows' property stores are given.

#include "app/windows/taskbar.h"
#include "importpatch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest/QTest>

#include <windows.h>
#include <propkey.h>
#include <propsys.h>

#include <map>
#include <utility>
#include <vector>

using namespace vantile;
using vantile::test::ImportPatch;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

/// One SetValue: the key's property id and the string it was given (null for empty).
struct Set {
    DWORD property;
    QString value;
    bool operator==(const Set& other) const { return property == other.property && value == other.value; }
};

std::map<HWND, std::vector<Set>> g_sets;
std::map<HWND, int> g_commits;
std::vector<QString> g_processIds;

/// A property store that keeps nothing and writes down every call.
class RecordingStore final : public IPropertyStore {
public:
    explicit RecordingStore(HWND window) : m_window(window) { }
    virtual ~RecordingStore() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (riid == IID_IUnknown || riid == IID_IPropertyStore) {
            *out = static_cast<IPropertyStore*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override { *count = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY, PROPVARIANT* value) override
    {
        PropVariantInit(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override
    {
        if (key.fmtid != PKEY_AppUserModel_ID.fmtid)
            return E_INVALIDARG;
        QString text;
        if (value.vt == VT_LPWSTR)
            text = QString::fromWCharArray(value.pwszVal);
        else if (value.vt != VT_EMPTY)
            text = QStringLiteral("<vt %1>").arg(value.vt);
        g_sets[m_window].push_back({key.pid, text});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit() override
    {
        ++g_commits[m_window];
        return S_OK;
    }

private:
    HWND m_window;
    ULONG m_references = 1;
};

HRESULT WINAPI FakeStoreForWindow(HWND window, REFIID riid, void** out)
{
    auto* store = new RecordingStore(window);
    const HRESULT result = store->QueryInterface(riid, out);
    store->Release();
    return result;
}

HRESULT WINAPI FakeProcessId(PCWSTR id)
{
    g_processIds.push_back(QString::fromWCharArray(id));
    return S_OK;
}

HWND WindowOf(QWidget& widget) { return reinterpret_cast<HWND>(widget.winId()); }

bool Touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class TaskbarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        g_sets.clear();
        g_commits.clear();
        g_processIds.clear();
    }

    // Where the program is, and what it is told: only a copy with the launcher beside it
    // (as installed) names one.
    void identityFor_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("launcher");
        QTest::newRow("installed") << QStringLiteral("Vantile") << true;
        QTest::newRow("blanks and Japanese in the path") << U("プログラム ファイル/Vantile 1") << true;
        QTest::newRow("unpacked zip, no launcher") << QStringLiteral("vantile-1.0.0") << false;
    }

    void identityFor()
    {
        QFETCH(QString, folder);
        QFETCH(bool, launcher);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString dir = scratch.filePath(folder);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(Touch(dir + QStringLiteral("/vantile.exe")));
        if (launcher)
            QVERIFY(Touch(dir + QStringLiteral("/vantile-start.exe")));
        const QString program = QDir::toNativeSeparators(dir + QStringLiteral("/vantile.exe"));

        const TaskbarIdentity identity = TaskbarIdentityFor(program);
        QCOMPARE(identity.isSet(), launcher);
        if (!launcher)
            return;
        const QString native = QDir::toNativeSeparators(dir);
        QCOMPARE(identity.relaunchCommand, u'"' + native + QStringLiteral("\\vantile-start.exe\""));
        QCOMPARE(identity.icon, native + QStringLiteral("\\vantile.exe,0"));
        QCOMPARE(identity.displayName, U("Vantile -グラフ用紙"));
        QVERIFY(!identity.appId.contains(u' '));
        QVERIFY(identity.appId.size() <= 128);
    }

    // Each window with a taskbar button gets the whole identity before it shows, loses it
    // when it is hidden, and gets it again when shown again; menus get nothing.
    void windowsCarryTheIdentity()
    {
        ImportPatch store("SHELL32.dll", "SHGetPropertyStoreForWindow",
                          reinterpret_cast<void*>(&FakeStoreForWindow));
        ImportPatch process("SHELL32.dll", "SetCurrentProcessExplicitAppUserModelID",
                            reinterpret_cast<void*>(&FakeProcessId));
        QVERIFY(store.Applied());
        QVERIFY(process.Applied());

        // A copy without the launcher changes nothing.
        InstallTaskbarIdentity(*qApp, TaskbarIdentity{});
        QWidget plain;
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        plain.hide();
        QVERIFY(g_processIds.empty());
        QVERIFY(g_sets.empty());

        TaskbarIdentity identity;
        identity.appId = QStringLiteral("Vantile.GraphPaper");
        identity.relaunchCommand = QStringLiteral("\"C:\\Programs\\Vantile\\vantile-start.exe\"");
        identity.displayName = U("Vantile -グラフ用紙");
        identity.icon = QStringLiteral("C:\\Programs\\Vantile\\vantile.exe,0");
        InstallTaskbarIdentity(*qApp, identity);
        QCOMPARE(g_processIds, std::vector<QString>{identity.appId});

        const std::vector<Set> shown = {
            {PKEY_AppUserModel_ID.pid, identity.appId},
            {PKEY_AppUserModel_RelaunchCommand.pid, identity.relaunchCommand},
            {PKEY_AppUserModel_RelaunchDisplayNameResource.pid, identity.displayName},
            {PKEY_AppUserModel_RelaunchIconResource.pid, identity.icon},
        };
        const std::vector<Set> hidden = {
            {PKEY_AppUserModel_RelaunchIconResource.pid, {}},
            {PKEY_AppUserModel_RelaunchDisplayNameResource.pid, {}},
            {PKEY_AppUserModel_RelaunchCommand.pid, {}},
            {PKEY_AppUserModel_ID.pid, {}},
        };

        QWidget main;
        QWidget table;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(g_sets[WindowOf(main)], shown);
        QCOMPARE(g_commits[WindowOf(main)], 1);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCOMPARE(g_sets[WindowOf(table)], shown);

        QMenu menu;
        menu.addAction(QStringLiteral("x"));
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        menu.hide();
        QCOMPARE(g_sets.count(WindowOf(menu)), std::size_t(0));

        table.hide();
        std::vector<Set> again = shown;
        again.insert(again.end(), hidden.begin(), hidden.end());
        QCOMPARE(g_sets[WindowOf(table)], again);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        again.insert(again.end(), shown.begin(), shown.end());
        QCOMPARE(g_sets[WindowOf(table)], again);
        QCOMPARE(g_commits[WindowOf(table)], 3);
        QCOMPARE(g_sets[WindowOf(main)], shown);
        table.hide();
        main.hide();
    }
};

QTEST_MAIN(TaskbarTest)
#include "tst_taskbar.moc"
