/* fcdec: Future Composer 1.3/1.4 modules decoded to raw audio with
 * libornavel-fc. */
#ifndef ORNAVEL_GST_FCDEC_H
#define ORNAVEL_GST_FCDEC_H

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_FC_DEC (gst_fc_dec_get_type())
G_DECLARE_FINAL_TYPE(GstFcDec, gst_fc_dec, GST, FC_DEC, GstElement)

GST_ELEMENT_REGISTER_DECLARE(fcdec);

G_END_DECLS

#endif
