#pragma once
// The management window's own toolbar pictures, 30 x 20 on white (white is transparent).
#include <wx/bitmap.h>

wxBitmap PlusPicture();
wxBitmap ShufflePicture();
wxBitmap PlayPicture();
wxBitmap StopPicture();
