#pragma once

namespace kit {

// The key codes KeyboardEvent.keyCode carries: one code per physical key, independent of the
// keyboard layout and of the modifiers. The slash of the main block and of the number pad share
// a code, as the engine's keyboard expects.
struct Keyboard {
    static constexpr int BACKSPACE = 8;
    static constexpr int TAB = 9;
    static constexpr int ENTER = 13;
    static constexpr int SHIFT = 16;
    static constexpr int CONTROL = 17;
    static constexpr int ALT = 18;
    static constexpr int CAPS_LOCK = 20;
    static constexpr int ESCAPE = 27;
    static constexpr int SPACE = 32;
    static constexpr int PAGE_UP = 33;
    static constexpr int PAGE_DOWN = 34;
    static constexpr int END = 35;
    static constexpr int HOME = 36;
    static constexpr int LEFT = 37;
    static constexpr int UP = 38;
    static constexpr int RIGHT = 39;
    static constexpr int DOWN = 40;
    static constexpr int INSERT = 45;
    static constexpr int DELETE = 46;
    // Digits of the main block are 48 to 57 ('0' to '9'), letters 65 to 90 ('A' to 'Z').
    static constexpr int NUMBER_0 = 48;
    static constexpr int A = 65;
    static constexpr int NUMPAD_0 = 96;
    static constexpr int NUMPAD_MULTIPLY = 106;
    static constexpr int NUMPAD_ADD = 107;
    static constexpr int NUMPAD_SUBTRACT = 109;
    static constexpr int NUMPAD_DECIMAL = 110;
    static constexpr int NUMPAD_DIVIDE = 191;
    // F1 to F12 are 112 to 123.
    static constexpr int F1 = 112;
    static constexpr int SEMICOLON = 186;
    static constexpr int EQUAL = 187;
    static constexpr int COMMA = 188;
    static constexpr int MINUS = 189;
    static constexpr int PERIOD = 190;
    static constexpr int SLASH = 191;
    static constexpr int BACKQUOTE = 192;
    static constexpr int LEFTBRACKET = 219;
    static constexpr int BACKSLASH = 220;
    static constexpr int RIGHTBRACKET = 221;
    static constexpr int QUOTE = 222;
    static constexpr int PRINT_SCREEN = 301;

    // The characters a key makes on a US layout, unshifted and shifted; 0 for a key that makes
    // none. Back ends send the unshifted one with a key that has no modifier held.
    struct Characters {
        int plain;
        int shifted;
    };
    static constexpr Characters charactersOf(int keyCode) {
        if (keyCode >= A && keyCode < A + 26)
            return {'a' + (keyCode - A), 'A' + (keyCode - A)};
        if (keyCode >= NUMBER_0 && keyCode <= NUMBER_0 + 9)
            return {'0' + (keyCode - NUMBER_0), ")!@#$%^&*("[keyCode - NUMBER_0]};
        if (keyCode >= NUMPAD_0 && keyCode <= NUMPAD_0 + 9)
            return {'0' + (keyCode - NUMPAD_0), '0' + (keyCode - NUMPAD_0)};
        switch (keyCode) {
        case NUMPAD_MULTIPLY:
            return {'*', '*'};
        case NUMPAD_ADD:
            return {'+', '+'};
        case NUMPAD_SUBTRACT:
            return {'-', '-'};
        case NUMPAD_DECIMAL:
            return {'.', '.'};
        case BACKSPACE:
        case TAB:
        case ENTER:
        case ESCAPE:
            return {keyCode, keyCode};
        case SPACE:
            return {' ', ' '};
        case DELETE:
            return {127, 127};
        case SEMICOLON:
            return {';', ':'};
        case EQUAL:
            return {'=', '+'};
        case COMMA:
            return {',', '<'};
        case MINUS:
            return {'-', '_'};
        case PERIOD:
            return {'.', '>'};
        case SLASH:
            return {'/', '?'};
        case BACKQUOTE:
            return {'`', '~'};
        case LEFTBRACKET:
            return {'[', '{'};
        case BACKSLASH:
            return {'\\', '|'};
        case RIGHTBRACKET:
            return {']', '}'};
        case QUOTE:
            return {'\'', '"'};
        default:
            return {0, 0};
        }
    }
    // A key of the number pad, whose characters no modifier changes (the pad's slash shares
    // the main block's code).
    static constexpr bool isNumpad(int keyCode) {
        return keyCode == NUMPAD_DIVIDE || (keyCode >= NUMPAD_0 && keyCode <= NUMPAD_DECIMAL);
    }
};

} // namespace kit
