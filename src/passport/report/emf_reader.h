#pragma once
// A bounded reader of enhanced metafiles (EMF): the records schemes are drawn with (the
// header, the window and viewport, pens and brushes, move and line, rectangles, ellipses,
// polylines and polygons of 16 or 32-bit points) played with QPainter into a recorded
// picture; other records are passed over. Every size, count and object index comes from
// the file and is checked before it is used.
#include "passport/report/pictures.h"

namespace pictures {

// The drawing, its size the header's bounds; raises EPictureError for a damaged file or
// one whose size would pass maxPixels.
Graphic ReadEmf(const QByteArray& bytes, const PictureLimits& limits);

}  // namespace pictures
