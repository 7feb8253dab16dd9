#pragma once

#include <lv2/ui/ui.h>

// The editor as an LV2 UI (X11, embedded in the host's window).
namespace Lv2Ui
{
const LV2UI_Descriptor* descriptor();
}
