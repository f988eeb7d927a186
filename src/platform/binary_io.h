#pragma once
// Little-endian reading and writing of the byte formats the system defines itself
// (component streams, stored sheets, workbook records, page-break fields).
//
// BinaryReader works on bytes held in memory and never trusts a length it reads:
// every read checks what is left and raises EReadError ("Stream read error", the
// platform's text) instead of reading or allocating past the end.
#include "platform/exception.h"

#include <QByteArray>
#include <cstdint>

ZUVO_DECLARE_EXCEPTION(EStreamError, Exception)
ZUVO_DECLARE_EXCEPTION(EFilerError, EStreamError)
ZUVO_DECLARE_EXCEPTION(EReadError, EFilerError)
ZUVO_DECLARE_EXCEPTION(EWriteError, EFilerError)

// The platform's texts of stream failures.
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kInvalidStreamFormat = "Invalid stream format";
inline constexpr const char* kInvalidPropertyValue = "Invalid property value";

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
    void u16(uint16_t v);
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v);
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u64(uint64_t v);
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void f32(float v);
    void f64(double v);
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
