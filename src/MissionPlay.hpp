#pragma once

#include "MenuState.hpp"
#include "MissionRules.hpp"
#include "UMapState.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/input/gamepad/KrGamepad.hpp"
#include "kestrel/input/gamepad/KrGamepadManager.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"

#include <memory>
#include <string>

/// The one way the five missions play, on a mission state `State` (MapOneState ...) and its
/// table (MissionRules). Each mission state keeps its own fields and operations and hands the
/// work to these functions; a mission without a teleporter simply has no `teleport` field.
template <class State>
class MissionPlay {
public:
    MissionPlay() = delete;

    static constexpr const char* FONT_ARCADE = "assets/fonts/arcade.ttf";
    static constexpr const char* ASSETS = "assets/";
    static constexpr const char* YOU_DIED = "You   died";
    static constexpr bool HAS_TELEPORT = requires(State & s) { s.teleport; };
    static constexpr bool HAS_EXTRA_HINTS = requires(State & s) { s.hintTextFour; };
    static constexpr bool HAS_SIREN = requires(State & s) { s.sirenSound; };

    using Level = typename decltype(State::level)::element_type;

    static void create(State& s, const MissionRules& r) {
        using kestrel::KrG;
        using kestrel::make;
        KrG::mouse->set_visible(false);
        // No alpha byte: the colour the cameras fill with before drawing.
        s.set_bgColor(0x222222u);
        s.add(make<kestrel::KrSprite>(0, 0, r.background));

        s.beamSound = KrG::sound->load("assets/sounds/beam.wav");
        s.coinSound = KrG::sound->load("assets/sounds/coin.wav");
        s.teleportSound = KrG::sound->load("assets/sounds/teleport.wav");
        s.warpSound = KrG::sound->load("assets/sounds/warp.wav");
        if constexpr (HAS_SIREN) {
            s.sirenSound = KrG::sound->load("assets/sounds/siren.wav");
        }

        s.level = make<Level>(std::string(r.tmx));
        s.add(s.level->foregroundTiles);
        s.coins = make<kestrel::KrGroup>();
        s.add(s.coins);
        s.level->loadObjects(s);
        s.add(s.level->backgroundTiles);

        s.introtext = make<kestrel::KrText>(4, 2, 300);
        s.introtext->scrollFactor->set(0, 0);
        s.introtext->set_text(r.name);
        s.introtext->setFormat(std::string(FONT_ARCADE), 20, 0xFFFFFFFFu, "left");
        s.add(s.introtext);

        s.status = fixedText(KrG::width - 322, 4, 320, 16, "right");
        if (State::youDied) {
            s.status->set_text(YOU_DIED);
            State::youDied = false;
        }
        s.add(s.status);

        s.hintText = fixedText(40, r.hintY, 600, 25, "center");
        s.hintText->set_text(r.hint);
        s.hintTextTwo = fixedText(40, r.hintTwoY, 600, 25, "center");
        s.hintTextTwo->set_text(r.hintTwo);
        if constexpr (HAS_EXTRA_HINTS) {
            s.hintTextThree = fixedText(40, 154, 600, 30, "center");
            s.hintTextThree->set_text("ARROW  KEYS");
            s.hintTextFour = fixedText(40, 194, 600, 30, "center");
            s.hintTextFour->set_text("SPACE  FOR  JUMP  OR  GAMEPAD");
        }
        s.add(s.hintText);
        s.add(s.hintTextTwo);
        if constexpr (HAS_EXTRA_HINTS) {
            s.add(s.hintTextThree);
            s.add(s.hintTextFour);
        }
        State* self = &s;
        make<kestrel::KrTimer>(7.0, [self](kestrel::KrTimer* timer) { self->hideHintText(timer); });

        s.debugText = fixedText(28, 170, 600, 40, "center");
        s.add(s.debugText);

        if constexpr (HAS_SIREN) {
            s.sirenSound->play(true);
        }
        keepPictures(s);
    }

    static void update(State& s) {
        s._gamePad = kestrel::KrG::gamepads->lastActive;
        if (s._gamePad) {
            s.gamepadControls();
        } else {
            s.keyboardControls();
        }
        s.setFacing();
    }

    static void keyboardControls(State& s, const MissionRules& r) {
        s.player->acceleration->set_x(0);
        playStep(s, r);
    }

    /// The stick and button 10 first; the keyboard's directions afterwards override the stick.
    static void gamepadControls(State& s, const MissionRules& r) {
        s.player->acceleration->set_x(0);
        // Read again: the controls may be called on their own, outside `update`.
        s._gamePad = kestrel::KrG::gamepads->lastActive;
        if (const std::shared_ptr<kestrel::KrGamepad>& pad = s._gamePad) {
            if (pad->pressed(10) && onFloor(s)) {
                jump(s);
            }
            if (pad->getAxisValue(0) < 0) {
                walk(s, kestrel::KrObject::LEFT);
            }
            if (pad->getAxisValue(0) > 0) {
                walk(s, kestrel::KrObject::RIGHT);
            }
        }
        playStep(s, r);
    }

    /// A walk keeps cycling while the hero moves; once it stops, the cycle runs to its end.
    static void setFacing(State& s) {
        if (s.player->velocity->x == 0) {
            return;
        }
        if (s.facing == kestrel::KrObject::LEFT) {
            s.player->animation->play("l");
        } else if (s.facing == kestrel::KrObject::RIGHT) {
            s.player->animation->play("r");
        }
    }

    static void getCoin(State& s, const MissionRules& r, kestrel::KrBasic& coin) {
        s.coinSound->play(true);
        coin.kill();
        if (s.coins->countLiving() == 0) {
            s.status->set_text(r.allCollected);
            s.exit->set_exists(true);
        }
    }

    static void win(State& s, const MissionRules& r) {
        r.recordWin();
        s.debugText->set_text(r.winMessage);
        s.status->set_text(r.winWord);
        s.player->kill();
        s.warpSound->play(true);
        State* self = &s;
        kestrel::make<kestrel::KrTimer>(r.winDelay,
                                        [self](kestrel::KrTimer* timer) { self->backToUMap(timer); });
    }

    static void backToUMap(const MissionRules& r) {
        if (r.last) {
            leaveFor(kestrel::make<MenuState>());
        } else {
            leaveFor(kestrel::make<UMapState>());
        }
    }

    /// The news of the death goes to the next instance of the same mission, the one the reset
    /// creates; leaving for another screen (`leaveFor`) withdraws it.
    static void youDiedTimer() {
        State::youDied = true;
        kestrel::KrG::resetState();
    }

    static void hideHintText(State& s, const MissionRules& r) {
        s.hintText->set_visible(false);
        s.hintTextTwo->set_visible(false);
        if constexpr (HAS_EXTRA_HINTS) {
            s.hintTextThree->set_visible(false);
            s.hintTextFour->set_visible(false);
        }
        showAfterHints(s, r, r.afterHints);
    }

    static void setStatusFromTimer(State& s, const MissionRules& r) {
        if (!State::youDied) {
            showAfterHints(s, r, r.statusFromTimer);
        }
    }

private:
    /// The pictures of the game's own files (the background, the tile sheet, the hero, the
    /// components, the exit) stay decoded when the mission ends: a state switch empties the
    /// bitmap cache, and decoding them again made entering a mission take several frames' time.
    /// Each file keeps one entry under its own name, so nothing piles up however often missions
    /// are entered; generated pictures (the texts') are not kept.
    static void keepPictures(kestrel::KrGroup& group) {
        for (const auto& member : *group.members) {
            std::shared_ptr<kestrel::CachedGraphics> graphics;
            if (auto sprite = std::dynamic_pointer_cast<kestrel::KrSprite>(member)) {
                graphics = sprite->cachedGraphics;
            } else if (auto tiles = std::dynamic_pointer_cast<kestrel::KrTilemap>(member)) {
                graphics = tiles->cachedGraphics;
            } else if (auto inner = std::dynamic_pointer_cast<kestrel::KrGroup>(member)) {
                keepPictures(*inner);
            }
            if (graphics && graphics->key.rfind(ASSETS, 0) == 0) {
                graphics->persist = true;
            }
        }
    }

    static std::shared_ptr<kestrel::KrText> fixedText(double x, double y, double fieldWidth, double size,
                                                      const char* alignment) {
        auto text = kestrel::make<kestrel::KrText>(x, y, fieldWidth);
        text->scrollFactor->set(0, 0);
        text->setFormat(std::string(FONT_ARCADE), size, 0xFFFFFFFFu, alignment);
        return text;
    }

    static void showAfterHints(State& s, const MissionRules& r, const char* text) {
        if (s.status->get_text() != r.allCollected) {
            s.status->set_text(text);
        }
    }

    /// Asks for another screen in place of any switch asked for earlier in the step. A restart
    /// that the death timer asked for in this step is replaced, so its news of the death is
    /// withdrawn too: the mission's next visit, however much later, starts without it.
    static void leaveFor(const std::shared_ptr<kestrel::KrState>& next) {
        State::youDied = false;
        kestrel::KrG::switchState(next);
    }

    static bool onFloor(State& s) { return (s.player->touching & kestrel::KrObject::FLOOR) != 0; }

    static void jump(State& s) { s.player->velocity->set_y(-s.player->maxVelocity->y * 0.5); }

    static void walk(State& s, std::int32_t direction) {
        const double push = s.player->maxVelocity->x * 4;
        s.player->acceleration->set_x(direction == kestrel::KrObject::LEFT ? -push : push);
        s.facing = direction;
    }

    // The keyboard, the members' update, then the collision tests of one step.
    static void playStep(State& s, const MissionRules& r) {
        using kestrel::KrG;
        using kestrel::KrKey;
        const auto& keys = KrG::keys;
        if (keys->checkStatus(KrKey::LEFT, KrKey::PRESSED)) {
            walk(s, kestrel::KrObject::LEFT);
        }
        if (keys->checkStatus(KrKey::RIGHT, KrKey::PRESSED)) {
            walk(s, kestrel::KrObject::RIGHT);
        }
        if (keys->checkStatus(KrKey::SPACE, KrKey::PRESSED) && onFloor(s)) {
            jump(s);
        }
        if (keys->checkStatus(KrKey::ESCAPE, KrKey::JUST_RELEASED)) {
            leaveFor(kestrel::make<UMapState>());
        }

        s.kestrel::KrState::update();

        State* self = &s;
        KrG::overlap(
            s.coins, s.player,
            [self](const std::shared_ptr<kestrel::KrObject>& coin,
                   const std::shared_ptr<kestrel::KrObject>& player) { self->getCoin(coin, player); });
        s.level->collideWithLevel(s.player);
        if constexpr (HAS_TELEPORT) {
            if (s.teleport && KrG::overlap(s.player, s.teleport)) {
                if (r.teleportSound) {
                    s.teleportSound->play(true);
                }
                s.player->set_x(r.teleportX);
                s.player->set_y(r.teleportY);
            }
        }
        KrG::overlap(s.exit, s.player,
                     [self](const std::shared_ptr<kestrel::KrObject>& exit,
                            const std::shared_ptr<kestrel::KrObject>& player) { self->win(exit, player); });
        if (s.floor && KrG::overlap(s.player, s.floor)) {
            s.beamSound->play(true);
            s.player->kill();
            kestrel::make<kestrel::KrTimer>(0.4,
                                            [self](kestrel::KrTimer* timer) { self->youDiedTimer(timer); });
        }
    }
};
