#pragma once
// The picture of a picture cell (and the sheet's background): the graphic's class name as
// the platform named it ("TBitmap", "TJPEGImage", "TIcon", "TMetafile") and the graphic's
// file bytes. Nothing is drawn on the server; the image is decoded only when asked for.
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include "xlsheet/xlobject.h"

class TXLPicture : public TXLObject {
public:
    bool IsEmpty() const { return graphicClass_.isEmpty(); }
    const QString& GraphicClass() const { return graphicClass_; }
    const QByteArray& Bytes() const { return bytes_; }
    // Takes a graphic as it is stored (class name and file bytes).
    void SetGraphic(const QString& graphicClass, const QByteArray& bytes);
    // Stores an image as a bitmap ("TBitmap", BMP file bytes).
    void SetImage(const QImage& image);
    void Clear();
    // The decoded image; a null image when the bytes are not a known picture format.
    QImage Image() const;
    // Natural size in pixels (0 x 0 for an empty or undecodable picture).
    QSize Size() const { return Image().size(); }

    // The picture's stored data: the class name as a short string (length byte and
    // bytes), then Integer size and the file bytes.
    QByteArray PictureData() const;
    void SetPictureData(const QByteArray& data);

    // The stored value of a picture cell: one byte has-data flag (0 or 1), then, when 1,
    // the picture's stored data.
    void Serialize(QIODevice& stream, bool isReading);

    bool Assign(const TXLObject& source) override;

private:
    QString graphicClass_;
    QByteArray bytes_;
};
