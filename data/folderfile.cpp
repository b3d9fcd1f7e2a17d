// What the folder code shares on every system: holding the folder, the names of the save's
// temporary files, and how often a save looks for stale ones. The system's own calls are in
// folderfile_posix.cpp and folderfile_win.cpp.

#include "folderfile.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <string_view>
#include <utility>

namespace vantile {

namespace {

constexpr std::string_view TemporaryPrefix = ".kq~";
constexpr int TemporaryLetters = 6;
constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

template <typename Char>
bool IsTemporary(const Char* name, qsizetype size)
{
    if (size != qsizetype(TemporaryPrefix.size()) + TemporaryLetters)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<std::make_unsigned_t<Char>>(name[i]);
        const bool fits = i < qsizetype(TemporaryPrefix.size())
            ? c == static_cast<unsigned char>(TemporaryPrefix[std::size_t(i)])
            : c < 0x80 && Letters.find(char(c)) != std::string_view::npos;
        if (!fits)
            return false;
    }
    return true;
}

} // namespace

namespace detail {

QByteArray NewTemporaryName()
{
    QByteArray temporary(TemporaryPrefix.data(), qsizetype(TemporaryPrefix.size()));
    for (int i = 0; i < TemporaryLetters; ++i)
        temporary += Letters[std::size_t(QRandomGenerator::global()->bounded(int(Letters.size())))];
    return temporary;
}

bool IsTemporaryName(QByteArrayView name)
{
    return IsTemporary(name.data(), name.size());
}

bool IsTemporaryName(QStringView name)
{
    return IsTemporary(name.utf16(), name.size());
}

} // namespace detail

Folder::Folder(std::intptr_t handle, int error) : m_handle(handle), m_error(error) {}

Folder::Folder(Folder&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_error(std::exchange(other.m_error, EBADF)),
      m_sweptAt(std::exchange(other.m_sweptAt, -1))
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, -1);
        m_error = std::exchange(other.m_error, EBADF);
        m_sweptAt = std::exchange(other.m_sweptAt, -1);
    }
    return *this;
}

Folder::~Folder()
{
    Close();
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

} // namespace vantile
