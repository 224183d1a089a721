#pragma once

/// What sets one mission apart from the others: its level, pictures, texts, teleport point, how
/// its win is recorded and where it leads afterwards. The five mission states share one way of
/// playing (MissionPlay) and differ only by their table.
struct MissionRules {
    const char* tmx;
    const char* background;
    const char* name;
    const char* hint;
    const char* hintTwo;
    double hintY;
    double hintTwoY;
    /// Where the teleporter puts the hero, and whether it makes a sound doing so.
    double teleportX;
    double teleportY;
    bool teleportSound;
    /// The status line when the hints go, and once every component is collected.
    const char* afterHints;
    const char* allCollected;
    /// `setStatusFromTimer`'s text.
    const char* statusFromTimer;
    const char* winMessage;
    const char* winWord;
    /// Seconds from the win to the next screen.
    double winDelay;
    /// The win recorded in Reg.
    void (*recordWin)();
    /// The last mission leads back to the title; the others to the world map.
    bool last;
};
