// Virtual keys and X key symbols.
#include <X11/keysym.h>

#include <iterator>

#include "platform/window/WindowInternals.h"

namespace platform::detail {

namespace {

// One row of the table that both directions search from the top. Several symbols may share a
// virtual key, and then the order decides: the row listed first is the one KeysymFromVirtualKey
// returns.
struct KeyPair {
    KeySym keysym;
    unsigned virtualKey;
};

// Keys other than digits, letters, keypad digits and function keys.
constexpr KeyPair kKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Menu, VK_APPS},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},
};

}  // namespace

// Maps whole ranges by offset and looks the rest up in the table. Both cases of a letter give the
// capital's code: XK_c and XK_C become 'A' + 2, which is 'C'.
unsigned VirtualKeyFromKeysym(KeySym keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return 'A' + static_cast<unsigned>(keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z) return 'A' + static_cast<unsigned>(keysym - XK_A);
    if (keysym >= XK_0 && keysym <= XK_9) return '0' + static_cast<unsigned>(keysym - XK_0);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return VK_NUMPAD0 + static_cast<unsigned>(keysym - XK_KP_0);
    if (keysym >= XK_F1 && keysym <= XK_F12) return VK_F1 + static_cast<unsigned>(keysym - XK_F1);
    for (const KeyPair& pair : kKeys) {
        if (pair.keysym == keysym) return pair.virtualKey;
    }
    // Zero stands for a key without a virtual key; TranslateKey drops its events.
    return 0;
}

// The reverse direction gives one symbol per virtual key. Letters come back in lower case, so 'C'
// gives XK_c.
KeySym KeysymFromVirtualKey(unsigned virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return XK_KP_0 + (virtualKey - VK_NUMPAD0);
    // The range ends at F12, matching the other direction.
    if (virtualKey >= VK_F1 && virtualKey <= VK_F1 + 11) return XK_F1 + (virtualKey - VK_F1);
    // VK_LEFT finds XK_Left and not the keypad's arrow, and VK_SHIFT finds the left key;
    // GetKeyState tests the second key of such pairs itself.
    for (const KeyPair& pair : kKeys) {
        if (pair.virtualKey == virtualKey) return pair.keysym;
    }
    return NoSymbol;
}

}  // namespace platform::detail
