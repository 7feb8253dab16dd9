// The two functions an LV2 host looks up in the bundle's binary.
#include "formats/lv2/Lv2Plugin.h"
#include "formats/lv2/Lv2Ui.h"

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? Lv2ChorusInstance::descriptor() : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? Lv2Ui::descriptor() : nullptr;
}
