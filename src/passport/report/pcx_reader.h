#pragma once
// A bounded reader of PCX pictures (ZSoft Paintbrush): 1, 2, 4 or 8 bits per pixel in one
// plane, 1 bit in up to four planes (16 colours), 8 bits in three planes (24-bit colour),
// run-length encoded. Every count comes from the file and is checked before it is used.
#include <QByteArray>
#include <QImage>

namespace pictures {

// The picture; raises EPictureError (pictures.h) for a damaged or unsupported file or
// one of more than maxPixels pixels.
QImage ReadPcx(const QByteArray& bytes, qint64 maxPixels);

}  // namespace pictures
