/* The GStreamer plugin of Ornavel: the element fcdec and a type finder for
 * Future Composer 1.3/1.4 modules (audio/x-future-composer). */
#include <gst/gst.h>

#include "FcModuleCheck.h"
#include "gstfcdec.h"

#define PACKAGE "ornavel"

#define FC_CAPS "audio/x-future-composer"

/* "SMOD" or "FC14" and a header the player's checked loader accepts. */
static void fc_type_find(GstTypeFind* find, gpointer user_data)
{
    (void)user_data;
    const guint64 length = gst_type_find_get_length(find);
    const guint8* magic = gst_type_find_peek(find, 0, 4);
    const guint header = (guint)ornavel_gst_module_header_size(magic);
    if (header == 0) return;
    const guint8* data = gst_type_find_peek(find, 0, header);
    if (!data) return;
    if (ornavel_gst_header_accepted(data, header, length)) {
        gst_type_find_suggest_empty_simple(find, GST_TYPE_FIND_MAXIMUM, FC_CAPS);
    }
}

static gboolean plugin_init(GstPlugin* plugin)
{
    GstCaps* caps = gst_caps_new_empty_simple(FC_CAPS);
    gboolean ok = gst_type_find_register(plugin, FC_CAPS, GST_RANK_PRIMARY, fc_type_find,
                                         "fc,fc13,fc14,smod", caps, NULL, NULL);
    gst_caps_unref(caps);
    return ok && GST_ELEMENT_REGISTER(fcdec, plugin);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, ornavel,
                  "Future Composer 1.3/1.4 modules, played by Ornavel's replayer", plugin_init,
                  ORNAVEL_VERSION, "MIT/X11", "Ornavel", ORNAVEL_ORIGIN)
