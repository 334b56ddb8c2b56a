/* What the plugin asks of the module format beside <ornavel/fc.h>: whether
 * a header is one the player's checked loader accepts, and the largest
 * module file the readers take. C, for the plugin's GObject code. */
#ifndef ORNAVEL_GST_FC_MODULE_CHECK_H
#define ORNAVEL_GST_FC_MODULE_CHECK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The largest module file the element takes: 1449204 bytes. */
size_t ornavel_gst_max_module_file_size(void);

/* The readers' reason for a file of `size` bytes that is larger than that:
 * "N bytes: larger than any module file (at most 1449204 bytes)", or for a
 * stream of unknown size (`size` 0) that brought more: "more than 1449204
 * bytes: ...". Cut to `text_size` and always terminated. */
void ornavel_gst_too_large_text(uint64_t size, char* text, size_t text_size);

/* The header size of a module that begins with the four bytes at `magic`:
 * 100 for "SMOD", 180 for "FC14", 0 for anything else. */
size_t ornavel_gst_module_header_size(const uint8_t* magic);

/* Whether the `available` bytes at `data`, the start of a file of `length`
 * bytes (0: unknown), begin with "SMOD" or "FC14" and a header that the
 * player's checked loader accepts: checked against `length` when it is
 * known, against the largest module file when it is not. Reads no more
 * than the version's header. 1 when accepted, else 0. */
int ornavel_gst_header_accepted(const uint8_t* data, size_t available, uint64_t length);

#ifdef __cplusplus
}
#endif

#endif
