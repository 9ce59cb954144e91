#pragma once
// The whole GUI layer in one include: the base window, drawing resources, the program's own
// controls and the wrapped system controls.
#include "ui/Graphics.h"
#include "ui/NativeControls.h"
#include "ui/OwnControls.h"
#include "ui/Window.h"
