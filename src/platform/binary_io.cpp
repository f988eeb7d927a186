#include "platform/binary_io.h"

#include <cstring>

BinaryReader::BinaryReader(const QByteArray& data, qsizetype pos) : data_(data), pos_(0)
{
    seek(pos);
}

void BinaryReader::seek(qsizetype pos)
{
    if (pos < 0 || pos > data_.size())
        throw EReadError(QString::fromLatin1(kStreamReadError));
    pos_ = pos;
}

void BinaryReader::require(qsizetype n) const
{
    if (n < 0 || n > data_.size() - pos_)
        throw EReadError(QString::fromLatin1(kStreamReadError));
}

void BinaryReader::skip(qsizetype n)
{
    require(n);
    pos_ += n;
}

const char* BinaryReader::take(qsizetype n)
{
    require(n);
    const char* p = data_.constData() + pos_;
    pos_ += n;
    return p;
}

uint8_t BinaryReader::u8()
{
    return static_cast<uint8_t>(*take(1));
}

uint16_t BinaryReader::u16()
{
    const auto* p = reinterpret_cast<const uint8_t*>(take(2));
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t BinaryReader::u32()
{
    const auto* p = reinterpret_cast<const uint8_t*>(take(4));
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t BinaryReader::u64()
{
    const uint64_t lo = u32();
    const uint64_t hi = u32();
    return lo | (hi << 32);
}

float BinaryReader::f32()
{
    const uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double BinaryReader::f64()
{
    const uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QByteArray BinaryReader::bytes(qsizetype n)
{
    const char* p = take(n);
    return QByteArray(p, n);
}

void BinaryWriter::u16(uint16_t v)
{
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out_.append(b, 2);
}

void BinaryWriter::u32(uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    out_.append(b, 4);
}

void BinaryWriter::u64(uint64_t v)
{
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
}

void BinaryWriter::f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof v);
    u32(bits);
}

void BinaryWriter::f64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof v);
    u64(bits);
}

void BinaryWriter::patchU16(qsizetype at, uint16_t v)
{
    out_[at] = char(v & 0xFF);
    out_[at + 1] = char(v >> 8);
}

void BinaryWriter::patchU32(qsizetype at, uint32_t v)
{
    out_[at] = char(v & 0xFF);
    out_[at + 1] = char((v >> 8) & 0xFF);
    out_[at + 2] = char((v >> 16) & 0xFF);
    out_[at + 3] = char(v >> 24);
}
