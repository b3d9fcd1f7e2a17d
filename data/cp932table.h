#pragma once

// Code page 932 as ICU's "windows-31j" converter maps it, but for the three controls
// that ICU swaps (see tools/cp932-table/icucp932.cpp). Written by tools/cp932-table
// (make cp932-table). Do not edit: regenerate it.

#include <cstddef>
#include <cstdint>

namespace vantile::cp932 {

/// Marks a byte or pair without a character, and a character without bytes.
inline constexpr char16_t NoCharacter = 0xFFFF;
/// The character of each single byte.
extern const char16_t SingleByte[256];
/// The row of DoubleByte for each lead byte, or NoRow; a lead byte is no character.
inline constexpr unsigned char NoRow = 0xFF;
extern const unsigned char LeadRow[256];
/// The trail bytes that the rows hold, from FirstTrail on.
inline constexpr unsigned FirstTrail = 0x40;
inline constexpr unsigned TrailCount = 189;
inline constexpr std::size_t DoubleByteRows = 55;
extern const char16_t DoubleByte[DoubleByteRows][TrailCount];
/// Characters whose bytes are not the first of their forms in byte order (one byte
/// before two, then by value), with the bytes they take: a single byte as itself, a
/// pair as lead * 256 + trail, NoCharacter for none. Sorted by character.
inline constexpr std::size_t EncodeExceptionCount = 373;
extern const std::uint16_t EncodeExceptions[EncodeExceptionCount][2];

} // namespace vantile::cp932
