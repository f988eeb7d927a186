/*
 * Reads little-endian values from a byte array and overwrites numbers in one being written. The
 * typed reads go through take(), which checks the length before it moves the position, so a read
 * that raises EReadError leaves the position where it was.
 */
#include "platform/binary_io.h"

BinaryReader::BinaryReader(const QByteArray& data, qsizetype pos) : data_(data), pos_(0)
{
    seek(pos);
}

void BinaryReader::seek(qsizetype pos)
{
    // The position may equal the size: that is the end, where only reads of zero bytes succeed.
    if (pos < 0 || pos > data_.size())
        throw EReadError(QString::fromLatin1(kStreamReadError));
    pos_ = pos;
}

void BinaryReader::require(qsizetype n) const
{
    // Compares with what is left instead of adding n to the position, which could overflow. With
    // 10 bytes and position 8, 2 passes and 3 raises.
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
    return byteorder::loadLE<uint16_t>(take(2));
}

uint32_t BinaryReader::u32()
{
    return byteorder::loadLE<uint32_t>(take(4));
}

uint64_t BinaryReader::u64()
{
    return byteorder::loadLE<uint64_t>(take(8));
}

float BinaryReader::f32()
{
    return byteorder::loadLE<float>(take(4));
}

double BinaryReader::f64()
{
    return byteorder::loadLE<double>(take(8));
}

QByteArray BinaryReader::bytes(qsizetype n)
{
    const char* p = take(n);
    // Copies the bytes, so the result does not depend on the reader's buffer.
    return QByteArray(p, n);
}

// Replaces two bytes already written without changing the length; at + 2 must lie within the
// output.
void BinaryWriter::patchU16(qsizetype at, uint16_t v)
{
    byteorder::storeLE(out_.data() + at, v);
}

void BinaryWriter::patchU32(qsizetype at, uint32_t v)
{
    byteorder::storeLE(out_.data() + at, v);
}
