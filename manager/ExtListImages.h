#pragma once
// The list's small pictures, drawn on white with white as the transparent colour:
// descending and ascending sort triangles, the play marker, a closed and an open folder.
class wxImageList;

wxImageList* MakeExtListImages();
