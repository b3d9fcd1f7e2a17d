// The folder's policy, the same on every system: what a save, a read and a list check, in
// which order, and what a failure leaves behind. The system's own calls are the primitives
// of folder_primitives.h, which folder_posix.cpp and folder_win.cpp define.

#include "folder.h"

#include "cp932.h"
#include "folder_primitives.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vantile {

namespace {

// A name that no person gives a file: the program's, with more random letters than anyone
// types, so that the sweep below can never take a user's file for one of its own.
constexpr std::string_view TemporaryPrefix = ".vantile-save-";
constexpr int TemporaryLetters = 16;
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The folder's own guard, whatever its callers checked: a name with no "/" that is not
// "." or ".." reaches an entry of this folder and nothing beyond it; and it must keep the
// system's rules for names (on Windows, "CON.kq" opened relative to a folder's handle
// would become a file that no other program can open by its name).
bool NamesAnEntry(const QByteArray& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0') && name != "." && name != ".."
        && BreakOfFileName(QString::fromUtf8(name)).rule == NameBreak::Rule::None;
}

// The text that a name shows: UTF-8, the system's encoding, when it reads so; else code
// page 932, as names unpacked from archives made on Japanese Windows keep it.
std::optional<QString> ShownText(QByteArrayView name)
{
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(name);
    if (!utf8.hasError())
        return text;
    return DecodeCp932(name);
}

// `text` in the encoding that `native`, a name shown as `like`, is in.
std::optional<QByteArray> InTheSameEncoding(const QString& text, const QByteArray& native, const QString& like)
{
    if (native == like.toUtf8())
        return text.toUtf8();
    return EncodeCp932(text);
}

// The same text in another case, for asking the folder how it compares names: upper case,
// or lower case for a text that upper case leaves as it is.
QString OtherCase(const QString& text)
{
    const QString upper = text.toUpper();
    return upper != text ? upper : text.toLower();
}

// Closes a handle of the primitives when it goes out of scope.
class Held {
public:
    explicit Held(sys::Handle& handle) : m_handle(handle) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        sys::Close(m_handle);
        m_handle = sys::NoHandle;
    }

private:
    sys::Handle& m_handle;
};

// A new file that nobody else holds: preferably one without a name until it is complete,
// so that being killed while writing leaves nothing behind; where the file system has no
// such files, or `unnamed` is false, a new name that nobody else holds.
SystemError MakeTemporary(sys::Handle folder, bool owned, bool unnamed, sys::Temporary& temporary)
{
    if (unnamed) {
        if (const SystemError error = sys::CreateUnnamed(folder, owned, temporary.file); error.failed())
            return error;
        if (temporary.file != sys::NoHandle)
            return {};
    }
    SystemError error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = detail::NewTemporaryName();
        error = sys::CreateNamed(folder, name, owned, temporary.file);
        if (!error.failed()) {
            temporary.name = name;
            return {};
        }
        if (ReasonOf(error) != ErrorReason::Exists)
            break;
    }
    return error;
}

// A temporary name for the complete unnamed file.
SystemError NameTemporary(sys::Handle folder, sys::Temporary& temporary)
{
    SystemError error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        error = sys::GiveName(folder, temporary, detail::NewTemporaryName());
        if (!error.failed() || ReasonOf(error) != ErrorReason::Exists)
            break;
    }
    return error;
}

} // namespace

namespace detail {

QByteArray NewTemporaryName()
{
    QByteArray temporary(TemporaryPrefix.data(), qsizetype(TemporaryPrefix.size()));
    for (int i = 0; i < TemporaryLetters; ++i)
        temporary += Letters[std::size_t(QRandomGenerator::global()->bounded(int(Letters.size())))];
    temporary.append(TemporarySuffix.data(), qsizetype(TemporarySuffix.size()));
    return temporary;
}

bool IsTemporaryName(QByteArrayView name)
{
    if (name.size() != qsizetype(TemporaryPrefix.size() + TemporaryLetters + TemporarySuffix.size())
        || !name.startsWith(TemporaryPrefix) || !name.endsWith(TemporarySuffix))
        return false;
    const QByteArrayView letters = name.sliced(qsizetype(TemporaryPrefix.size()), TemporaryLetters);
    return std::all_of(letters.begin(), letters.end(),
                       [](char c) { return Letters.find(c) != std::string_view::npos; });
}

} // namespace detail

NameBreak BreakOfWindowsName(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0x20 || QStringView(u"<>:\"/\\|?*").contains(QChar(c)))
            return {NameBreak::Rule::Character, QString(), c};
    }
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return {NameBreak::Rule::TrailingDotOrBlank, QString(), 0};
    // The device is the part before the first dot, blanks at its end aside.
    QStringView base = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    while (base.endsWith(u' '))
        base.chop(1);
    const auto is = [&](QLatin1StringView device) { return base.compare(device, Qt::CaseInsensitive) == 0; };
    bool device = is(QLatin1StringView("CON")) || is(QLatin1StringView("PRN")) || is(QLatin1StringView("AUX"))
        || is(QLatin1StringView("NUL"));
    if (base.size() == 4 && (base.left(3).compare(QLatin1StringView("COM"), Qt::CaseInsensitive) == 0
                             || base.left(3).compare(QLatin1StringView("LPT"), Qt::CaseInsensitive) == 0)) {
        // Windows counts the superscript digits as digits here too.
        const char16_t digit = base[3].unicode();
        device = (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
    }
    if (device)
        return {NameBreak::Rule::Device, base.toString(), 0};
    return {};
}

Folder Folder::Current()
{
    // "." is the process's current folder itself, however it is named now.
    return At(QStringLiteral("."));
}

Folder Folder::At(const QString& path)
{
    sys::Handle handle = sys::NoHandle;
    const SystemError error = sys::OpenFolder(path.isEmpty() ? QStringLiteral(".") : path, handle);
    return Folder(error.failed() ? sys::NoHandle : handle, error);
}

Folder::Folder(std::intptr_t handle, SystemError error) : m_handle(handle), m_error(error) {}

Folder::Folder(Folder&& other) noexcept
    : m_handle(std::exchange(other.m_handle, sys::NoHandle)), m_error(std::exchange(other.m_error, SystemError())),
      m_sweptAt(std::exchange(other.m_sweptAt, -1))
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, sys::NoHandle);
        m_error = std::exchange(other.m_error, SystemError());
        m_sweptAt = std::exchange(other.m_sweptAt, -1);
    }
    return *this;
}

Folder::~Folder()
{
    Close();
}

void Folder::Close()
{
    sys::Close(m_handle);
    m_handle = sys::NoHandle;
}

// Looking for stale temporary files reads the whole folder, which in a folder of a thousand
// files costs as much as the save itself. A file turns stale only a minute after it was
// left, so looking once a minute keeps none for more than a minute longer.
bool Folder::SweepDue() const
{
    using namespace std::chrono;
    const std::int64_t now = duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
    if (m_sweptAt >= 0 && now - m_sweptAt < detail::StaleSeconds)
        return false;
    m_sweptAt = now;
    return true;
}

FolderListing Folder::List(const QString& pattern) const
{
    FolderListing listing;
    if (m_handle == sys::NoHandle) {
        listing.status = {FileFault::FolderAccess, m_error, EntryKind::Missing};
        return listing;
    }
    struct Entry {
        QByteArray name;
        EntryKind kind;
    };
    std::vector<Entry> entries;
    const SystemError error = sys::ListNames(m_handle, [&](const QByteArray& name, EntryKind kind) {
        entries.push_back({name, kind});
    });
    if (error.failed()) {
        listing.status = {FileFault::Read, error, EntryKind::Folder};
        return listing;
    }
    const QRegularExpression exactly = QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive);
    const QRegularExpression anyCase = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    // Whether the folder takes a name of the pattern for this one, which matches only in
    // another case: it does when it finds a file under that name although it holds no
    // entry of that name. Only the folder can tell: Windows and FAT ignore case, most
    // POSIX file systems keep it, and ext4 ignores it in the folders that are set so.
    QSet<QByteArray> names;
    const auto takesAsOne = [&](const QString& text, const QByteArray& native) {
        QString other = text.toLower();
        if (!exactly.match(other).hasMatch())
            other = text.toUpper();
        const std::optional<QByteArray> otherName = InTheSameEncoding(other, native, text);
        if (other == text || !exactly.match(other).hasMatch() || !otherName || !NamesAnEntry(*otherName))
            return false;
        if (names.isEmpty()) {
            for (const Entry& entry : entries)
                names.insert(entry.name);
        }
        sys::EntryInfo found;
        return !names.contains(*otherName) && !sys::Lookup(m_handle, *otherName, found).failed()
            && found.kind == EntryKind::Regular;
    };
    for (const Entry& entry : entries) {
        if (entry.kind != EntryKind::Regular)
            continue;
        const std::optional<QString> text = ShownText(entry.name);
        // An unreadable name still says whether it ends like the pattern.
        const QString shown = text ? *text : QString::fromUtf8(entry.name);
        const bool matches = exactly.match(shown).hasMatch()
            || (text && anyCase.match(shown).hasMatch() && takesAsOne(*text, entry.name));
        if (!matches)
            continue;
        if (text)
            listing.files.append({*text, entry.name});
        else
            ++listing.unreadable;
    }
    std::sort(listing.files.begin(), listing.files.end(), [](const FolderName& a, const FolderName& b) {
        return a.text != b.text ? a.text < b.text : a.native < b.native;
    });
    return listing;
}

QByteArray Folder::StoredName(const QString& text, const QByteArray& native) const
{
    // Where the folder keeps cases apart, what it found is the name itself: the cheap
    // question first, whether the name in another case finds anything.
    const QString other = OtherCase(text);
    const std::optional<QByteArray> otherName = InTheSameEncoding(other, native, text);
    sys::EntryInfo found;
    if (other == text || !otherName || !NamesAnEntry(*otherName) || sys::Lookup(m_handle, *otherName, found).failed()
        || found.kind == EntryKind::Missing)
        return native;
    // Either the folder ignores case, or it holds that name as well: its entries tell.
    bool exact = false;
    QByteArray own;
    sys::ListNames(m_handle, [&](const QByteArray& name, EntryKind) {
        if (name == native) {
            exact = true;
        } else if (own.isEmpty()) {
            const std::optional<QString> shown = ShownText(name);
            if (shown && shown->compare(text, Qt::CaseInsensitive) == 0)
                own = name;
        }
    });
    return exact || own.isEmpty() ? native : own;
}

FolderName Folder::NameFor(const QString& text) const
{
    const QByteArray system = text.toUtf8();
    if (m_handle == sys::NoHandle || !NamesAnEntry(system))
        return {text, system};
    std::vector<QByteArray> candidates{system};
    // Only a name that List shows as this text: bytes that read as UTF-8 show otherwise.
    if (const std::optional<QByteArray> cp932 = EncodeCp932(text);
        cp932 && *cp932 != system && ShownText(*cp932) == text && NamesAnEntry(*cp932))
        candidates.push_back(*cp932);
    for (const QByteArray& candidate : candidates) {
        sys::EntryInfo info;
        if (sys::Lookup(m_handle, candidate, info).failed() || info.kind == EntryKind::Missing)
            continue;
        const QByteArray stored = StoredName(text, candidate);
        return {ShownText(stored).value_or(text), stored};
    }
    return {text, system};
}

FileStatus Folder::Save(const FolderName& fileName, const QByteArray& bytes) const
{
    if (m_handle == sys::NoHandle)
        return {FileFault::FolderAccess, m_error, EntryKind::Missing};
    const sys::Handle folder = m_handle;
    const QByteArray& name = fileName.native;
    if (!NamesAnEntry(name))
        return {FileFault::BadName, {}, EntryKind::Missing};
    if (sys::FolderDeleted(folder))
        return {FileFault::FolderGone, {}, EntryKind::Missing};

    // A folder that may not be searched tells nothing of the name: whether a file has it
    // is unknown, and nothing is written.
    sys::EntryInfo old;
    if (const SystemError error = sys::Lookup(folder, name, old); error.failed())
        return {FileFault::Inspect, error, EntryKind::Missing};
    const EntryKind kind = old.kind;
    if (kind != EntryKind::Missing && kind != EntryKind::Regular)
        return {FileFault::NotRegular, {}, kind};
    const bool existed = kind == EntryKind::Regular;
    // The rename below needs only the folder's permission; ask the file's own, as a plain
    // open for writing would, without cutting it.
    if (existed) {
        if (const FileStatus probe = sys::ProbeReplace(folder, name); !probe.ok())
            return probe;
    }

    sys::Temporary temporary;
    // Whatever way this ends, what is left of the new file goes: on a failure its name too.
    struct Disposer {
        sys::Handle folder;
        sys::Temporary& temporary;
        ~Disposer() { sys::Dispose(folder, temporary); }
    } disposer{folder, temporary};
    const auto failed = [kind](FileFault fault, SystemError error) { return FileStatus{fault, error, kind}; };

    for (bool unnamed = true;; unnamed = false) {
        // The new file starts private when it takes the old file's permissions.
        if (const SystemError error = MakeTemporary(folder, existed, unnamed, temporary); error.failed())
            return failed(FileFault::Create, error);
        if (existed)
            sys::TakeOver(temporary.file, old);
        if (const SystemError error = sys::WriteAll(temporary.file, bytes); error.failed())
            return failed(FileFault::Write, error);
        // The data must be on the disk before it replaces the old file.
        if (const SystemError error = sys::FlushFile(temporary.file); error.failed())
            return failed(FileFault::Sync, error);
        if (!temporary.name.isEmpty() || !NameTemporary(folder, temporary).failed())
            break;
        // An unnamed file that cannot be given a name here (where /proc is missing, say) is
        // let go, and the bytes go to a named one.
        sys::Dispose(folder, temporary);
    }
    if (const SystemError error = sys::Seal(folder, temporary); error.failed())
        return failed(FileFault::Write, error);
    // The rename replaces the entry itself: were the name swapped for a link since the
    // check above, the link would be replaced, never the file it points to.
    if (FileStatus renamed = sys::Rename(folder, temporary, name, existed); !renamed.ok()) {
        // A temporary file that is gone was taken by someone else (another program's sweep,
        // say), unless the folder itself went.
        if (ReasonOf(renamed.error) == ErrorReason::NotFound)
            renamed.fault = sys::FolderDeleted(folder) ? FileFault::FolderGone : FileFault::TemporaryGone;
        renamed.kind = kind;
        return renamed;
    }
    const SystemError flushed = sys::FlushFolder(folder, temporary);
    sys::Dispose(folder, temporary);
    if (SweepDue())
        RemoveStaleTemporaries();
    if (flushed.failed())
        return failed(FileFault::FolderSync, flushed);
    return {FileFault::None, {}, kind};
}

// A save that was killed before its rename leaves its temporary file where the file system
// has no unnamed files. Only names of exactly that shape are touched, and of them only this
// user's regular files with no other name (a hard link is someone's file), untouched for a
// minute: a save still writing elsewhere keeps its own.
void Folder::RemoveStaleTemporaries() const
{
    QList<QByteArray> candidates;
    // A folder that may not be listed (mode 0333) keeps them.
    sys::ListNames(m_handle, [&](const QByteArray& name, EntryKind kind) {
        if (kind == EntryKind::Regular && detail::IsTemporaryName(name))
            candidates.append(name);
    });
    const auto now = std::chrono::system_clock::now();
    for (const QByteArray& name : std::as_const(candidates)) {
        sys::RemoveIf(m_handle, name, [&](const sys::EntryInfo& entry) {
            return entry.kind == EntryKind::Regular && entry.mine && entry.links == 1
                && now - entry.modified > std::chrono::seconds(detail::StaleSeconds);
        });
    }
}

void Folder::KeepChanges(std::function<void(const FileStatus&)> done) const
{
    if (m_handle == sys::NoHandle) {
        done({FileFault::FolderAccess, m_error, EntryKind::Missing});
        return;
    }
    sys::KeepChanges(m_handle, [done = std::move(done)](SystemError error) {
        if (error.failed())
            done({FileFault::Storage, error, EntryKind::Missing});
        else
            done({});
    });
}

FileStatus Folder::Read(const FolderName& fileName, qint64 maxBytes, QByteArray& bytes) const
{
    bytes.clear();
    if (m_handle == sys::NoHandle)
        return {FileFault::FolderAccess, m_error, EntryKind::Missing};
    const sys::Handle folder = m_handle;
    const QByteArray& name = fileName.native;
    if (!NamesAnEntry(name))
        return {FileFault::Missing, {}, EntryKind::Missing};

    // Opened as itself, without blocking, and read through what was opened, so that what
    // is checked is what is read. No look before the open: it would cost as much again as
    // the open, and what it saw could change before the open.
    sys::Handle file = sys::NoHandle;
    const Held held(file);
    sys::EntryInfo opened;
    if (const SystemError error = sys::OpenRead(folder, name, file, opened); error.failed()) {
        if (ReasonOf(error) == ErrorReason::NotFound)
            return {sys::FolderDeleted(folder) ? FileFault::FolderGone : FileFault::Missing, {}, EntryKind::Missing};
        // What the name is, for the message: a link, or a socket, which cannot be opened.
        sys::EntryInfo entry;
        const bool looked = !sys::Lookup(folder, name, entry).failed();
        if (looked && entry.kind != EntryKind::Regular && entry.kind != EntryKind::Missing)
            return {FileFault::NotRegular, {}, entry.kind};
        return {FileFault::Read, error, looked ? entry.kind : EntryKind::Missing};
    }
    if (opened.kind != EntryKind::Regular)
        return {FileFault::NotRegular, {}, opened.kind};

    // Straight into the result: first one byte more than the file is said to hold, then
    // 64 KiB at a time.
    const qint64 limit = maxBytes + 1;
    qint64 size = 0;
    while (size < limit) {
        const qint64 want = std::min<qint64>(size == 0 ? std::max<qint64>(opened.size, 0) + 1 : 65536, limit - size);
        bytes.resize(static_cast<qsizetype>(size + want));
        qint64 got = 0;
        if (const SystemError error = sys::ReadSome(file, bytes.data() + size, want, got); error.failed()) {
            bytes.clear();
            return {FileFault::Read, error, EntryKind::Regular};
        }
        size += got;
        // A read that stops short exactly at the stated size has met the end: the file had
        // no more to give when it was read. Anything else reads on until a read gives 0,
        // as files of /proc, whose stated size says nothing, need.
        if (got == 0 || (got < want && size == opened.size))
            break;
    }
    bytes.resize(static_cast<qsizetype>(size));
    return {FileFault::None, {}, EntryKind::Regular};
}

} // namespace vantile
