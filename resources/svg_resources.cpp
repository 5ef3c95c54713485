/*
 * Registers the bitmaps Qt resources, from outside any namespace as Q_INIT_RESOURCE needs.
 */
#include "resources/svg_resources.h"

#include <QtGlobal>

static void init_bitmaps_qrc() { Q_INIT_RESOURCE(bitmaps); }

namespace halcyr::resources {

void init_svg_resources() { init_bitmaps_qrc(); }

}
