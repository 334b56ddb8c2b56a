/* The GStreamer plugin of Ornavel: the element fcdec and a type finder for
 * Future Composer 1.3/1.4 modules (audio/x-future-composer). */
#include <gst/gst.h>
#include <ornavel/fc.h>

#include "gstfcdec.h"

#define PACKAGE "ornavel"

#define FC_CAPS "audio/x-future-composer"

/* What the type finder suggests for a file with the magic that the player
 * refuses (cut, too large, a header it cannot hold): below any sure answer,
 * so that a type finder that knows the file better wins, but above the
 * guesses that finders of stream syntax make on any data (the H.264 finder
 * gives 50 to a cut module), so that fcdec is chosen and says what is
 * wrong with the module. */
#define REFUSED_MODULE_PROBABILITY GST_TYPE_FIND_LIKELY

/* The magic and as much of the file as can be seen, through
 * ornavel_fc_probe: a module as far as it shows at the highest
 * probability, a module the player refuses at a lower one, anything
 * else not at all. */
static void fc_type_find(GstTypeFind* find, gpointer user_data)
{
    (void)user_data;
    const guint8* magic = gst_type_find_peek(find, 0, 4);
    if (!magic || ornavel_fc_probe(magic, 4, ORNAVEL_FC_MAX_FILE_SIZE) == 0) return;
    const guint64 length = gst_type_find_get_length(find);
    /* The whole file when its length is known and it can be a module; else
     * the most of its start there is, down to the magic alone. */
    const guint64 sizes[] = {
        length <= ORNAVEL_FC_MAX_FILE_SIZE ? length : 0, 65536, 4096, 180, 100, 4};
    const guint8* head = NULL;
    guint64 size = 0;
    for (gsize i = 0; i < G_N_ELEMENTS(sizes) && !head; ++i) {
        size = sizes[i];
        if (size == 0 || (length > 0 && size > length)) continue;
        head = gst_type_find_peek(find, 0, (guint)size);
    }
    if (!head) return;
    /* Of a stream of unknown length only the largest module file is known. */
    const guint64 file_size = length > 0 ? length : ORNAVEL_FC_MAX_FILE_SIZE;
    const int probe = ornavel_fc_probe(head, (size_t)size, file_size);
    if (probe == 2) {
        gst_type_find_suggest_empty_simple(find, GST_TYPE_FIND_MAXIMUM, FC_CAPS);
    } else if (probe == 1) {
        gst_type_find_suggest_empty_simple(find, REFUSED_MODULE_PROBABILITY, FC_CAPS);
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
