#pragma once

/// The music switch of the title, story and world-map screens: on the release of M the music
/// pauses when it was meant to play, and starts again from its beginning when it was off.
/// Called once per update step from those screens' `update`.
void updateMusicSwitch();
