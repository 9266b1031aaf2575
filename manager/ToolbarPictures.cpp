/*
 * Paints the pictures in code: each public function hands its drawing steps to Draw, which
 * supplies the white canvas and makes whatever is still white transparent.
 */
#include "manager/ToolbarPictures.h"

#include <wx/dcmemory.h>

#include <functional>

namespace {

wxBitmap Draw(const std::function<void(wxDC&)>& paint) {
    wxBitmap bitmap(30, 20, 24);
    {
        // Lives in an inner scope so that the bitmap is deselected before the mask is built from
        // it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        paint(dc);
    }
    // The bitmap takes ownership of the mask. Pure white painted by a picture would turn
    // transparent too.
    bitmap.SetMask(new wxMask(bitmap, wxColour(255, 255, 255)));
    return bitmap;
}

}  // namespace

wxBitmap PlusPicture() {
    return Draw([](wxDC& dc) {
        const wxColour grey(110, 110, 110);
        dc.SetPen(wxPen(grey));
        dc.SetBrush(wxBrush(grey));
        // Both bars centre on (15, 10): 13 + 4 / 2 and 9 + 12 / 2 give 15.
        dc.DrawRectangle(13, 4, 4, 12);
        dc.DrawRectangle(9, 8, 12, 4);
    });
}

wxBitmap ShufflePicture() {
    return Draw([](wxDC& dc) {
        dc.SetPen(wxPen(*wxBLACK, 2));
        dc.DrawLine(7, 5, 21, 15);
        dc.DrawLine(7, 15, 21, 5);
        // Back to a thin pen, or the outline would fatten the arrowheads.
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        const wxPoint lowHead[3] = {{24, 17}, {18, 17}, {22, 12}};
        const wxPoint highHead[3] = {{24, 3}, {18, 3}, {22, 8}};
        dc.DrawPolygon(3, lowHead);
        dc.DrawPolygon(3, highHead);
    });
}

wxBitmap PlayPicture() {
    return Draw([](wxDC& dc) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        const wxPoint triangle[3] = {{10, 3}, {10, 16}, {21, 10}};
        dc.DrawPolygon(3, triangle);
    });
}

wxBitmap StopPicture() {
    return Draw([](wxDC& dc) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(9, 4, 13, 13);
    });
}
