#pragma once

/// Hides the mouse cursor (`KrG.mouse.visible` = false), as the title screen and the missions
/// do when they open.
void hideMouseCursor();
