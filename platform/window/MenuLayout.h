#pragma once
// Geometry of drawn popup menus (shared by the menu code and its tests).
namespace platform::menulayout {

inline constexpr int kBorder = 1;
inline constexpr int kPadding = 4;  // above the first and below the last item
inline constexpr int kItemHeight = 24;
inline constexpr int kSeparatorHeight = 9;
inline constexpr int kTextLeft = 30;   // room for the check mark
inline constexpr int kTextRight = 36;  // room for the submenu arrow
inline constexpr int kMinWidth = 140;
inline constexpr int kFontPixels = 15;

}  // namespace platform::menulayout
