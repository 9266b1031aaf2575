/*
 * Draws five small pictures in memory bitmaps on a white ground and packs them into one image list
 * in which white becomes the transparent mask. Triangles are drawn at their final size, folders
 * larger and then shrunk.
 */
#include "manager/ExtListImages.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>

namespace {

constexpr int kSize = 14;

wxBitmap Triangle(const wxColour& colour, const wxPoint (&corners)[3], int size) {
    wxBitmap bitmap(size, size, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(colour));
    dc.SetBrush(wxBrush(colour));
    dc.DrawPolygon(3, corners);
    // The bitmap has to leave the DC before it is handed on, as one still selected can't be used
    // reliably elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Folders are drawn at 32 x 32; the 24 x 24 square at (4, 4) is scaled to the list size.
wxBitmap Folder(bool open) {
    wxBitmap large(32, 32, 24);
    wxMemoryDC dc(large);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxColour back(40, 90, 180), front(90, 150, 230);
    dc.SetPen(wxPen(back));
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(5, 8, 9, 4);     // tab
    dc.DrawRectangle(5, 10, 22, 16);  // body
    dc.SetPen(wxPen(front));
    dc.SetBrush(wxBrush(front));
    if (open) {
        const wxPoint flap[4] = {{9, 15}, {27, 15}, {24, 26}, {5, 26}};
        dc.DrawPolygon(4, flap);
    } else {
        dc.DrawRectangle(6, 13, 20, 12);
    }
    dc.SelectObject(wxNullBitmap);
    // Normal quality takes the nearest pixel and blends none, so the ground stays pure white and
    // still matches the mask.
    wxImage square = large.ConvertToImage().GetSubImage(wxRect(4, 4, 24, 24));
    return wxBitmap(square.Scale(kSize, kSize, wxIMAGE_QUALITY_NORMAL));
}

}  // namespace

wxImageList* MakeExtListImages() {
    auto* images = new wxImageList(kSize, kSize, true);
    const wxColour grey(0xb0, 0xb1, 0xb3);
    const wxPoint down[3] = {{2, 4}, {11, 4}, {6, 10}};
    const wxPoint up[3] = {{2, 10}, {11, 10}, {6, 4}};
    const wxPoint right[3] = {{4, 2}, {4, 11}, {10, 6}};
    // The order here gives the image numbers and has to follow ExtListControl::Image, from 0 for
    // descending to 4 for the open folder.
    for (const wxBitmap& bitmap : {Triangle(grey, down, kSize), Triangle(grey, up, kSize),
                                   Triangle(*wxBLACK, right, kSize), Folder(false), Folder(true)}) {
        images->Add(bitmap, *wxWHITE);
    }
    return images;
}
