#pragma once

// Conversions of reals to and from text, and std::bit_cast, from the standard library where
// it has them. The browser build's library (libc++ of Emscripten 3.1.6) has neither the
// floating-point to_chars and from_chars nor bit_cast; there the C library's printf and
// strtod serve, which round correctly too.

#include <charconv>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <version>

#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif
#if !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

namespace vantile::realconv {

template <typename To, typename From>
To BitCast(const From& from) noexcept
{
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

/// to_chars(first, last, value, chars_format::scientific, precision).
template <typename Real>
std::to_chars_result ToScientific(char* first, char* last, Real value, int precision)
{
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value, std::chars_format::scientific, precision);
#else
    const int n = std::snprintf(first, std::size_t(last - first), "%.*e", precision, double(value));
    if (n < 0 || n >= last - first)
        return {last, std::errc::value_too_large};
    return {first + n, std::errc()};
#endif
}

/// to_chars(first, last, value) of an infinity or a NaN.
template <typename Real>
std::to_chars_result NonFiniteText(char* first, char* last, Real value)
{
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value);
#else
    const char* text = std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan")
                                         : (value < 0 ? "-inf" : "inf");
    const std::size_t length = std::strlen(text);
    if (std::size_t(last - first) < length)
        return {last, std::errc::value_too_large};
    std::memcpy(first, text, length);
    return {first + length, std::errc()};
#endif
}

/// from_chars(first, last, value, chars_format::general) of an unsigned decimal: digits with
/// at most one point and an optional exponent.
inline std::from_chars_result DecimalToDouble(const char* first, const char* last, double& value)
{
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text.c_str(), &end);
    const char* ptr = first + (end - text.c_str());
    if (end == text.c_str())
        return {first, std::errc::invalid_argument};
    // As from_chars: out of range where the nearest double is an infinity or zero, while a
    // subnormal result is a result.
    if (errno == ERANGE && (std::isinf(read) || read == 0.0))
        return {ptr, std::errc::result_out_of_range};
    value = read;
    return {ptr, std::errc()};
#endif
}

} // namespace vantile::realconv
