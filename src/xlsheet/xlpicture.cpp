#include "xlsheet/xlpicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include "xlsheet/xlerror.h"
#include "xlsheet/xlstreamio.h"
#include "xlsheet/xltexts.h"

void TXLPicture::SetGraphic(const QString& graphicClass, const QByteArray& bytes)
{
    graphicClass_ = graphicClass;
    bytes_ = bytes;
}

void TXLPicture::SetImage(const QImage& image)
{
    if (image.isNull()) {
        Clear();
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        throw EXLGridError(textOf(XlText::PictureNotSaved).arg(writer.errorString()));
    SetGraphic(QStringLiteral("TBitmap"), bytes);
}

void TXLPicture::Clear()
{
    graphicClass_.clear();
    bytes_.clear();
}

QImage TXLPicture::Image() const
{
    if (bytes_.isEmpty())
        return {};
    QBuffer buffer(const_cast<QByteArray*>(&bytes_));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

QByteArray TXLPicture::PictureData() const
{
    QByteArray data;
    if (IsEmpty())
        return data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    const QByteArray name = graphicClass_.toLatin1().left(255);
    XLWriteByte(buffer, uint8_t(name.size()));
    XLWriteBytes(buffer, name.constData(), name.size());
    XLWriteRawString(buffer, bytes_);
    return data;
}

void TXLPicture::SetPictureData(const QByteArray& data)
{
    Clear();
    if (data.isEmpty())
        return;
    QBuffer buffer(const_cast<QByteArray*>(&data));
    buffer.open(QIODevice::ReadOnly);
    const uint8_t length = XLReadByte(buffer);
    QByteArray name(length, Qt::Uninitialized);
    XLReadBytes(buffer, name.data(), length);
    const QByteArray bytes = XLReadRawString(buffer);
    SetGraphic(QString::fromLatin1(name), bytes);
}

void TXLPicture::Serialize(QIODevice& stream, bool isReading)
{
    if (!isReading) {
        XLWriteByte(stream, IsEmpty() ? 0 : 1);
        if (IsEmpty())
            return;
        const QByteArray data = PictureData();
        XLWriteBytes(stream, data.constData(), data.size());
        return;
    }
    Clear();
    const uint8_t flag = XLReadByte(stream);
    if (flag == 0)
        return;
    const uint8_t length = XLReadByte(stream);
    QByteArray name(length, Qt::Uninitialized);
    XLReadBytes(stream, name.data(), length);
    const QByteArray bytes = XLReadRawString(stream);
    SetGraphic(QString::fromLatin1(name), bytes);
}

bool TXLPicture::Assign(const TXLObject& source)
{
    const auto* picture = dynamic_cast<const TXLPicture*>(&source);
    if (!picture)
        return false;
    graphicClass_ = picture->graphicClass_;
    bytes_ = picture->bytes_;
    return true;
}
