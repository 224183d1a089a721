/*
 * Sets up the engine's static state once: `init` first registers each class with the reflection
 * registry, handing the `kit::Class` that `registerClass` returns to the class's own
 * `registerReflection` where it declares fields, properties or methods, and then runs each class's
 * static initialiser. The file-scope flag shares state between `init`, `reset` and `initialised`,
 * so a second `init` returns at once. `reset` empties the class registry and shuts the audio mixer
 * down before clearing the flag and calling `init` again, so registration and initialisers run in
 * the same order as on the first call.
 */
#include "kestrel/KrStatics.hpp"

#include "kestrel/GraphicDefault.hpp"
#include "kestrel/KrBasic.hpp"
#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrSubState.hpp"
#include "kestrel/effects/KrFlicker.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/group/KrSpriteGroup.hpp"
#include "kestrel/group/KrTypedSpriteGroup.hpp"
#include "kestrel/input/mouse/GraphicCursor.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/plugin/KrPlugin.hpp"
#include "kestrel/plugin/PathManager.hpp"
#include "kestrel/plugin/TimerManager.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/system/GraphicLogo.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/KrBGSprite.hpp"
#include "kestrel/system/KrQuadTree.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/system/KrSplash.hpp"
#include "kestrel/system/debug/LogStyle.hpp"
#include "kestrel/system/debug/Window.hpp"
#include "kestrel/system/scaleModes/BaseScaleMode.hpp"
#include "kestrel/system/scaleModes/RatioScaleMode.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/tile/GraphicAuto.hpp"
#include "kestrel/tile/GraphicAutoAlt.hpp"
#include "kestrel/tile/KrTile.hpp"
#include "kestrel/tile/KrTileblock.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/tweens/KrEase.hpp"
#include "kestrel/tweens/misc/AngleTween.hpp"
#include "kestrel/tweens/misc/ColorTween.hpp"
#include "kestrel/tweens/misc/NumTween.hpp"
#include "kestrel/tweens/misc/VarTween.hpp"
#include "kestrel/tweens/motion/CircularMotion.hpp"
#include "kestrel/tweens/motion/CubicMotion.hpp"
#include "kestrel/tweens/motion/LinearMotion.hpp"
#include "kestrel/tweens/motion/LinearPath.hpp"
#include "kestrel/tweens/motion/QuadMotion.hpp"
#include "kestrel/tweens/motion/QuadPath.hpp"
#include "kestrel/ui/GraphicButton.hpp"
#include "kestrel/ui/KrButton.hpp"
#include "kestrel/util/KrAngle.hpp"
#include "kestrel/util/KrBitmapDataPool.hpp"
#include "kestrel/util/KrCallbackPoint.hpp"
#include "kestrel/util/KrCollision.hpp"
#include "kestrel/util/KrPath.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/KrSpriteUtil.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/AudioMixer.hpp"
#include "kit/Class.hpp"

namespace kestrel {

namespace {

bool isInitialised = false;

// Each class that takes part in reflection, base classes before derived ones.
void registerClasses() {
    // Only the classes that declare members to reflect get a `registerReflection` call; the rest
    // are only registered.
    KrPoint::registerReflection(registerClass<KrPoint>());
    registerClass<KrCallbackPoint>();
    registerClass<KrMouse>();
    registerClass<KrTouch>();
    registerClass<GraphicCursor>();
    KrRect::registerReflection(registerClass<KrRect>());
    KrBasic::registerReflection(registerClass<KrBasic>());
    KrObject::registerReflection(registerClass<KrObject>());
    KrSprite::registerReflection(registerClass<KrSprite>());
    registerClass<KrBGSprite>();
    KrText::registerReflection(registerClass<KrText>());
    registerClass<GraphicDefault>();
    registerClass<GraphicButton>();
    // Template instances are registered as classes of their own, since each instance is a distinct
    // type.
    registerClass<KrTypedButton<KrText>>();
    registerClass<KrButton>();
    // `KrTypedGroup<KrBasic>` and `KrTypedSpriteGroup<KrSprite>` are registered just before
    // `KrGroup` and `KrSpriteGroup`, the named classes that follow them.
    KrTypedGroup<KrBasic>::registerReflection(registerClass<KrTypedGroup<KrBasic>>());
    registerClass<KrGroup>();
    KrTypedSpriteGroup<KrSprite>::registerReflection(registerClass<KrTypedSpriteGroup<KrSprite>>());
    registerClass<KrSpriteGroup>();
    // `KrState` comes before `KrSubState`, which derives from it.
    KrState::registerReflection(registerClass<KrState>());
    KrSubState::registerReflection(registerClass<KrSubState>());
    KrCamera::registerReflection(registerClass<KrCamera>());
    registerClass<KrPlugin>();
    registerClass<PathManager>();
    registerClass<TimerManager>();
    registerClass<TweenManager>();
    registerClass<KrPath>();
    registerClass<KrTimer>();
    registerClass<KrTween>();
    registerClass<AngleTween>();
    registerClass<ColorTween>();
    registerClass<NumTween>();
    registerClass<VarTween>();
    registerClass<Motion>();
    registerClass<CircularMotion>();
    registerClass<CubicMotion>();
    registerClass<LinearMotion>();
    registerClass<LinearPath>();
    registerClass<QuadMotion>();
    registerClass<QuadPath>();
    KrSound::registerReflection(registerClass<KrSound>());
    registerClass<KrSplash>();
    registerClass<GraphicLogo>();
    registerClass<BaseScaleMode>();
    registerClass<RatioScaleMode>();
    registerClass<KrTilemap>();
    registerClass<KrTile>();
    registerClass<KrTileblock>();
    registerClass<GraphicAuto>();
    registerClass<GraphicAutoAlt>();
}

// Each class's static initialiser, in dependency order: pools first, then the services.
void runStaticInitialisers() {
    KrPoint::staticInit();
    KrRect::staticInit();
    KrObject::staticInit();
    KrQuadTree::staticInit();
    KrBitmapDataPool::staticInit();
    KrCollision::staticInit();
    LabelValuePair::staticInit();
    KrFlicker::staticInit();
    KrPath::staticInit();
    KrEase::staticInit();
    KrRandom::staticInit();
    LogStyle::staticInit();
    // Before KrG: its camera front end installs the default camera list.
    KrCamera::staticInit();
    KrAssets::staticInit();
    KrSplash::staticInit();
    BaseScaleMode::staticInit();
    KrG::staticInit();
    KrAngle::staticInit();
    KrSpriteUtil::staticInit();
    KrTilemap::staticInit();
    Window::staticInit();
}

} // namespace

void KrStatics::init() {
    // Repeated calls cost nothing; static initialisers run at most once between resets.
    if (isInitialised) {
        return;
    }
    // The flag is set before any work, so an `init` reached again from inside a registration or
    // initialiser returns early instead of starting over.
    isInitialised = true;
    // Registration comes before the initialisers, so these can already rely on the registered
    // classes.
    registerClasses();
    runStaticInitialisers();
}

void KrStatics::reset() {
    // Classes registered by the following `init` go into an empty registry.
    kit::ClassRegistry::clear();
    // Sounds still playing belong to the run that is being reset.
    kit::AudioMixer::shutdown();
    // Without clearing the flag, the `init` below would return at once and nothing would be set up
    // again.
    isInitialised = false;
    init();
}

bool KrStatics::initialised() {
    // True from the start of the first `init`, even while its initialisers are still running.
    return isInitialised;
}

} // namespace kestrel
