#pragma once

#include <cstdint>

namespace kestrel {

// Every key name the key lists answer for, in the order of their getters.
// clang-format off
#define KR_KEY_LIST_NAMES(KEY)                                                                    \
    KEY(A) KEY(B) KEY(C) KEY(D) KEY(E) KEY(F) KEY(G) KEY(H) KEY(I) KEY(J) KEY(K) KEY(L) KEY(M)    \
    KEY(N) KEY(O) KEY(P) KEY(Q) KEY(R) KEY(S) KEY(T) KEY(U) KEY(V) KEY(W) KEY(X) KEY(Y) KEY(Z)    \
    KEY(ZERO) KEY(ONE) KEY(TWO) KEY(THREE) KEY(FOUR) KEY(FIVE) KEY(SIX) KEY(SEVEN) KEY(EIGHT)     \
    KEY(NINE) KEY(PAGEUP) KEY(PAGEDOWN) KEY(HOME) KEY(END) KEY(INSERT) KEY(ESCAPE) KEY(MINUS)     \
    KEY(PLUS) KEY(DELETE) KEY(BACKSPACE) KEY(LBRACKET) KEY(RBRACKET) KEY(BACKSLASH)               \
    KEY(CAPSLOCK) KEY(SEMICOLON) KEY(QUOTE) KEY(ENTER) KEY(SHIFT) KEY(COMMA) KEY(PERIOD)          \
    KEY(SLASH) KEY(NUMPADSLASH) KEY(GRAVEACCENT) KEY(CONTROL) KEY(ALT) KEY(SPACE) KEY(UP)         \
    KEY(DOWN) KEY(LEFT) KEY(RIGHT) KEY(TAB) KEY(PRINTSCREEN)                                      \
    KEY(F1) KEY(F2) KEY(F3) KEY(F4) KEY(F5) KEY(F6) KEY(F7) KEY(F8) KEY(F9) KEY(F10) KEY(F11)     \
    KEY(F12) KEY(NUMPADONE) KEY(NUMPADTWO) KEY(NUMPADTHREE) KEY(NUMPADFOUR) KEY(NUMPADFIVE)       \
    KEY(NUMPADSIX) KEY(NUMPADSEVEN) KEY(NUMPADEIGHT) KEY(NUMPADNINE) KEY(NUMPADZERO)              \
    KEY(NUMPADMINUS) KEY(NUMPADPLUS) KEY(NUMPADPERIOD) KEY(NUMPADMULTIPLY)
// clang-format on

/// A view of the keyboard (`KrG::keys`) for one input state: `KrG::keys->pressed->LEFT()` asks
/// whether LEFT is down, `justReleased->ESCAPE()` whether ESCAPE went up for this step. Every
/// key name has a getter `get_NAME` and a reader `NAME` of the same answer.
class KrKeyList {
public:
    /// `CheckStatus`: the input state asked for (`KrKey::PRESSED`, `JUST_PRESSED`, `JUST_RELEASED`).
    explicit KrKeyList(std::int32_t CheckStatus) : checkStatus(CheckStatus) {}
    virtual ~KrKeyList() = default;

    std::int32_t checkStatus;

#define KR_KEY_LIST_DECLARE(NAME)                                                                            \
    virtual bool get_##NAME() const;                                                                         \
    bool NAME() const {                                                                                      \
        return get_##NAME();                                                                                 \
    }
    KR_KEY_LIST_NAMES(KR_KEY_LIST_DECLARE)
#undef KR_KEY_LIST_DECLARE

    /// Some key with a code from 255 down to 0 is in the state (PRINTSCREEN, 301, is not seen).
    virtual bool get_ANY() const;
    bool ANY() const {
        return get_ANY();
    }
    /// The key with this code is in the state; false for codes without a key.
    virtual bool check(std::int32_t KeyCode) const;
};

} // namespace kestrel
