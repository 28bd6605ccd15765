// Centring one extent within another. Free of windows.h.
#pragma once

// The left (or top) edge that centres an extent of size within span, halves rounded toward zero:
// how windows are centred on the screen and a picture in the space beside a dialog's text.
long CentredOffset(long span, long size);
