#pragma once
// Little-endian reading and writing of the byte formats the system defines itself
// (component streams, stored sheets, workbook records, page-break fields).
//
// BinaryReader works on bytes held in memory and never trusts a length it reads:
// every read checks what is left and raises EReadError ("Stream read error", the
// platform's text) instead of reading or allocating past the end.
#include "platform/exception.h"

#include <QByteArray>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

ZUVO_DECLARE_EXCEPTION(EStreamError, Exception)
ZUVO_DECLARE_EXCEPTION(EFilerError, EStreamError)
ZUVO_DECLARE_EXCEPTION(EReadError, EFilerError)
ZUVO_DECLARE_EXCEPTION(EWriteError, EFilerError)

// The platform's texts of stream failures.
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kInvalidStreamFormat = "Invalid stream format";
inline constexpr const char* kInvalidPropertyValue = "Invalid property value";

// The byte order of every format, in one place: a number or a floating-point value
// stored little-endian at a pointer, whatever the machine's own order. Readers and
// writers that bring their own bounds checks (or a stream) call these directly.
namespace byteorder {

template <typename T>
using UnsignedOf = std::conditional_t<
    sizeof(T) == 1, uint8_t,
    std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

template <typename T> inline T loadLE(const void* p)
{
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    using U = UnsignedOf<T>;
    const auto* b = static_cast<const unsigned char*>(p);
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u = U(u | (U(b[i]) << (8 * i)));
    return std::bit_cast<T>(u);
}

template <typename T> inline void storeLE(void* p, T v)
{
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    using U = UnsignedOf<T>;
    const U u = std::bit_cast<U>(v);
    auto* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = static_cast<unsigned char>(u >> (8 * i));
}

template <typename T> inline void appendLE(QByteArray& out, T v)
{
    char b[sizeof(T)];
    storeLE<T>(b, v);
    out.append(b, qsizetype(sizeof(T)));
}

}  // namespace byteorder

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& data, qsizetype pos = 0);

    qsizetype pos() const { return pos_; }
    qsizetype size() const { return data_.size(); }
    qsizetype remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    // Moves to an absolute position inside the data (the end included).
    void seek(qsizetype pos);
    // Raises EReadError unless n more bytes are there.
    void require(qsizetype n) const;
    void skip(qsizetype n);

    uint8_t u8();
    int8_t i8() { return static_cast<int8_t>(u8()); }
    uint16_t u16();
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64();
    int64_t i64() { return static_cast<int64_t>(u64()); }
    float f32();
    double f64();
    // n bytes (n checked against what is left before anything is allocated).
    QByteArray bytes(qsizetype n);
    const QByteArray& data() const { return data_; }

private:
    const char* take(qsizetype n);

    QByteArray data_;
    qsizetype pos_ = 0;
};

class BinaryWriter {
public:
    explicit BinaryWriter(QByteArray& out) : out_(out) { }

    qsizetype pos() const { return out_.size(); }
    void u8(uint8_t v) { out_.append(static_cast<char>(v)); }
    void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
    void u16(uint16_t v) { byteorder::appendLE(out_, v); }
    void i16(int16_t v) { byteorder::appendLE(out_, v); }
    void u32(uint32_t v) { byteorder::appendLE(out_, v); }
    void i32(int32_t v) { byteorder::appendLE(out_, v); }
    void u64(uint64_t v) { byteorder::appendLE(out_, v); }
    void i64(int64_t v) { byteorder::appendLE(out_, v); }
    void f32(float v) { byteorder::appendLE(out_, v); }
    void f64(double v) { byteorder::appendLE(out_, v); }
    void bytes(const QByteArray& b) { out_.append(b); }
    void bytes(const char* p, qsizetype n) { out_.append(p, n); }
    // Overwrites earlier bytes (length fields written after their contents).
    void patchU16(qsizetype at, uint16_t v);
    void patchU32(qsizetype at, uint32_t v);
    void patchI32(qsizetype at, int32_t v) { patchU32(at, static_cast<uint32_t>(v)); }
    QByteArray& buffer() { return out_; }

private:
    QByteArray& out_;
};
