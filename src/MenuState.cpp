#include "MenuState.hpp"

#include "kit/Class.hpp"

KIT_DEFINE_CLASS(MenuState, "MenuState")
