/*
 * Out-of-line destructor of the shared base class; nothing else.
 */
#include "ui/lookandfeel/CommonLookAndFeel.h"

CommonLookAndFeel::~CommonLookAndFeel() = default;
