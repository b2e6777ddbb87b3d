#pragma once
// The painters the layout pass hands work to and that live with the widgets: theme paints and rich text.
#include "render/fill_paint.hpp"
#include "widget/rich_text.hpp"
