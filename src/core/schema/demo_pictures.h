#pragma once
// Small scheme pictures of the demo data set, one drawing (a bridge over water: the deck,
// two piers, the water) in every format a structure's scheme may be stored in, written
// here byte by byte so that the data set needs no image library: GIF, JPEG, PCX, BMP, a
// placeable Windows metafile, a DXF drawing, an enhanced metafile and a BMP in the
// "BZIP0001" wrapper.
#include <QByteArray>

enum class DemoPictureFormat { Gif, Jpeg, Pcx, Bmp, Wmf, Dxf, Emf, BzipBmp };

// The scheme in a format; variant changes the number of spans (1 to 4).
QByteArray DemoSchemePicture(DemoPictureFormat format, int variant);
