#pragma once

#include <QImage>
#include <QRegion>

namespace zel {

class PictureBox;

// The outline of a picture: one rectangle, a pixel high, for every run of pixels in a
// row that do not have the colour of the top-left pixel. Empty when every pixel has it.
// Coordinates are the picture's pixels.
QRegion RegionFromPicture(const QImage& picture);

// Sizes the control to its picture and cuts it to the picture's outline, so the skin
// shows through the cut-away parts and clicks there reach whatever lies beneath. A
// picture with nothing to keep leaves the control whole. Returns whether the outline
// was given to the control.
bool ShapeControl(PictureBox& control);

} // namespace zel
