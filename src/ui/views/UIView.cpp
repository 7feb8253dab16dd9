/*
 * Defines the base view's destructor out of line, with default behaviour.
 */
#include "ui/views/UIView.h"

UIView::~UIView() = default;
