/* fcdec: takes a whole Future Composer 1.3 or 1.4 module file from upstream
 * and plays its song with libornavel-fc, as 16-bit signed little-endian
 * audio at 44 100 Hz, in stereo with the Amiga's panning or in mono
 * (property "stereo"), for "loops" passes of the song or without end.
 *
 * The sink pad collects the file up to upstream's end of stream (refusing
 * more than the largest module file); then the module is opened and a task
 * on the source pad pushes buffers of 4410 frames (0.1 s).
 *
 * Seeks (in time, in frames or in bytes of the output) are answered here as
 * GStreamer's own parsers answer them: the segment keeps its base, position
 * and duration, so that a non-flushing seek carries the running time on and
 * a segment seek made at the segment's end loops without a gap; the song is
 * moved to the first frame at or after the position asked for with
 * ornavel_fc_seek, and the first buffer after a seek is marked DISCONT. A
 * seek at another rate than 1 keeps the samples and hands the rate on in the
 * segment, for the sink to play them faster or slower. */
#include "gstfcdec.h"

#include <stdio.h>
#include <string.h>

#include <gst/audio/audio.h>
#include <gst/base/base.h>
#include <ornavel/fc.h>

/* Gathers the incoming bytes in an adapter until upstream's end of stream, keeps them as one
   block, and from then on drives a song from the source pad's task. The sink pad's end of stream,
   a seek and the task meet in the same few fields: the song, its next frame, the stop frame and
   the segment. The source pad's stream lock keeps these steps apart, because calls on one song
   must not overlap. The object lock covers the numbers that queries read from other threads. The
   caps go out once the song is open, then segment, tags and buffers follow, and a seek restarts
   that sequence at the segment. */
GST_DEBUG_CATEGORY_STATIC(gst_fc_dec_debug);
#define GST_CAT_DEFAULT gst_fc_dec_debug

enum {
    /* GObject reserves property id 0, so the real ids start at 1. */
    PROP_0,
    PROP_STEREO,
    PROP_LOOPS,
};

#define STEREO_AUTO (-2)
#define STEREO_MONO (-1)
#define DEFAULT_STEREO STEREO_AUTO
/* The separation of "stereo" -2 when downstream takes two channels. */
#define AUTO_SEPARATION 70
#define DEFAULT_LOOPS 1
#define BUFFER_FRAMES 4410
#define CONTAINER_FORMAT "Future Composer 1.3/1.4"

/* A seek in time, as the element takes it. */
typedef struct {
    gdouble rate;
    GstSeekFlags flags;
    GstSeekType start_type, stop_type;
    gint64 start, stop;
    guint32 seqnum;
} Seek;

struct _GstFcDec {
    GstElement parent;

    GstPad* sinkpad;
    GstPad* srcpad;

    /* Properties, under the object lock; changed in NULL and READY only. */
    gint stereo; /* -2: two channels at 70 or one, as downstream takes; -1: mono;
                    0..100: two channels at that separation */
    guint loops; /* passes of the song; 0: without end */

    /* The module file as it arrives (sink pad's streaming thread). */
    GstAdapter* adapter;
    gboolean size_checked; /* upstream's size has been asked */
    gboolean failed;       /* an error has been posted: nothing more is taken */

    /* From the end of the file on, under the source pad's stream lock; the
     * numbers read by queries also under the object lock. */
    ornavel_fc* song;
    guint64 song_frame; /* the next frame the song renders */
    guint64 end_frame;  /* frames of "loops" passes; G_MAXUINT64 without end */
    guint64 stop_frame; /* where the segment ends: end_frame or earlier */
    gint channels;      /* of the output: 1 or 2; 0 before the caps are chosen */
    GstSegment segment; /* in time; position: the end of the last buffer pushed */
    gboolean need_segment;
    gboolean sent_tags;
    gboolean discont;    /* the next buffer is the first after a start or a seek */
    guint32 seek_seqnum; /* of the last seek, or GST_SEQNUM_INVALID */

    /* A non-flushing seek waits here, under the object lock, for the task
     * to take it before its next buffer. */
    gboolean have_pending_seek;
    Seek pending_seek;
};

#define STEREO_CAPS                                              \
    "audio/x-raw, format = (string) S16LE, rate = (int) 44100, " \
    "channels = (int) 2, channel-mask = (bitmask) 0x3, layout = (string) interleaved"
#define MONO_CAPS                                                \
    "audio/x-raw, format = (string) S16LE, rate = (int) 44100, " \
    "channels = (int) 1, layout = (string) interleaved"

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-future-composer"));

/* Two channels first: what "stereo" -2 offers first. */
static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(STEREO_CAPS "; " MONO_CAPS));

#define gst_fc_dec_parent_class parent_class
G_DEFINE_TYPE(GstFcDec, gst_fc_dec, GST_TYPE_ELEMENT);
GST_ELEMENT_REGISTER_DEFINE(fcdec, "fcdec", GST_RANK_PRIMARY, GST_TYPE_FC_DEC);

/* ---------------------------------------------------------------- time --- */

static GstClockTime frames_to_time(guint64 frames)
{
    /* Rounds down: frame 4410 is 100000000 ns, and frame 1 is 22675 ns (22675.7 cut). */
    return gst_util_uint64_scale_int(frames, GST_SECOND, ORNAVEL_FC_RATE);
}

/* The first frame at or after `time`: ceil(time x 44100 / 1 s). The inverse
 * of frames_to_time: time_to_frame(frames_to_time(f)) is f. */
static guint64 time_to_frame(GstClockTime time)
{
    /* Rounding up undoes the rounding down of frames_to_time: 22675 ns is 0.99997 frames and gives
       frame 1 again, so a seek to a buffer's own timestamp lands on that buffer's first frame. */
    return gst_util_uint64_scale_int_ceil(time, ORNAVEL_FC_RATE, GST_SECOND);
}

/* A value of `from` as one of `to`, among time, frames (DEFAULT) and bytes
 * of the output with `channels` channels (0: not known yet, no bytes). Time
 * becomes the first frame at or after it. -1 stays -1. */
static gboolean convert_value(gint channels, GstFormat from, gint64 value, GstFormat to,
                              gint64* result)
{
    if (from == to || value == -1) {
        *result = value;
        return TRUE;
    }
    if (value < 0) return FALSE;
    const guint64 bytes_per_frame = (guint64)channels * sizeof(gint16);
    guint64 frames;
    switch (from) {
        case GST_FORMAT_TIME:
            frames = time_to_frame((GstClockTime)value);
            break;
        case GST_FORMAT_DEFAULT:
            frames = (guint64)value;
            break;
        case GST_FORMAT_BYTES:
            if (bytes_per_frame == 0) return FALSE;
            frames = (guint64)value / bytes_per_frame;
            break;
        default:
            return FALSE;
    }
    guint64 out;
    switch (to) {
        case GST_FORMAT_TIME:
            out = frames_to_time(frames);
            break;
        case GST_FORMAT_DEFAULT:
            out = frames;
            break;
        case GST_FORMAT_BYTES:
            if (bytes_per_frame == 0 || frames > G_MAXINT64 / bytes_per_frame) return FALSE;
            out = frames * bytes_per_frame;
            break;
        default:
            return FALSE;
    }
    if (out > G_MAXINT64) return FALSE;
    *result = (gint64)out;
    return TRUE;
}

/* ---------------------------------------------------------------- caps --- */

static GstCaps* output_caps(gint channels)
{
    GstAudioInfo info;
    /* Left before right, the order in which the song writes the two samples of a stereo frame. */
    GstAudioChannelPosition stereo[2] = {GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT,
                                         GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT};
    GstAudioChannelPosition mono[1] = {GST_AUDIO_CHANNEL_POSITION_MONO};
    gst_audio_info_init(&info);
    gst_audio_info_set_format(&info, GST_AUDIO_FORMAT_S16LE, ORNAVEL_FC_RATE, channels,
                              channels == 2 ? stereo : mono);
    return gst_audio_info_to_caps(&info);
}

/* The caps the property allows, in the order of preference. */
static GstCaps* allowed_caps(gint stereo)
{
    if (stereo == STEREO_MONO) return output_caps(1);
    GstCaps* caps = output_caps(2);
    if (stereo == STEREO_AUTO) gst_caps_append(caps, output_caps(1));
    return caps;
}

/* The channels of the output: two for "stereo" 0..100, one for -1; for -2
 * two when downstream takes them, else one. */
static gint choose_channels(GstFcDec* self, gint stereo)
{
    if (stereo == STEREO_MONO) return 1;
    if (stereo != STEREO_AUTO) return 2;
    GstCaps* offer = allowed_caps(STEREO_AUTO);
    GstCaps* peer = gst_pad_peer_query_caps(self->srcpad, offer);
    GstCaps* two = output_caps(2);
    GstCaps* one = output_caps(1);
    /* Two channels unless downstream takes one and not two; when it takes
     * neither, the push of the first buffer says so (not negotiated). */
    const gint channels =
        !gst_caps_can_intersect(peer, two) && gst_caps_can_intersect(peer, one) ? 1 : 2;
    GST_DEBUG_OBJECT(self, "downstream takes %" GST_PTR_FORMAT ": %d channels", peer, channels);
    gst_caps_unref(one);
    gst_caps_unref(two);
    gst_caps_unref(peer);
    gst_caps_unref(offer);
    return channels;
}

/* ---------------------------------------------------------------- tags --- */

/* What fctool info calls the thing `index` of `kind`: "pattern 3",
 * "frequency sequence 0", "volume sequence 1", "sample 2", "waveform 0". */
static void name_key(int kind, int index, char* key, size_t key_size)
{
    switch (kind) {
        case ORNAVEL_FC_PATTERN:
            snprintf(key, key_size, "pattern %d", index);
            break;
        case ORNAVEL_FC_FREQUENCY_SEQUENCE:
            snprintf(key, key_size, "frequency sequence %d", index);
            break;
        case ORNAVEL_FC_VOLUME_SEQUENCE:
            snprintf(key, key_size, "volume sequence %d", index);
            break;
        default:
            if (index < 10)
                snprintf(key, key_size, "sample %d", index);
            else
                snprintf(key, key_size, "waveform %d", index - 10);
            break;
    }
}

/* The container format, the codec ("Future Composer 1.3" or "1.4") and the
 * module's names, each as an extended comment "pattern 3=name". */
static GstTagList* song_tags(ornavel_fc* song)
{
    const gchar* codec =
        ornavel_fc_format(song) == 13 ? "Future Composer 1.3" : "Future Composer 1.4";
    GstTagList* tags = gst_tag_list_new(GST_TAG_CONTAINER_FORMAT, CONTAINER_FORMAT,
                                        GST_TAG_AUDIO_CODEC, codec, NULL);
    const int kinds[] = {ORNAVEL_FC_PATTERN, ORNAVEL_FC_FREQUENCY_SEQUENCE,
                         ORNAVEL_FC_VOLUME_SEQUENCE, ORNAVEL_FC_SAMPLE};
    for (gsize k = 0; k < G_N_ELEMENTS(kinds); ++k) {
        const int count = ornavel_fc_count(song, kinds[k]);
        for (int i = 0; i < count; ++i) {
            const char* name = ornavel_fc_name(song, kinds[k], i);
            if (!name) continue;
            char key[48];
            name_key(kinds[k], i, key, sizeof key);
            gchar* comment = g_strdup_printf("%s=%s", key, name);
            gst_tag_list_add(tags, GST_TAG_MERGE_APPEND, GST_TAG_EXTENDED_COMMENT, comment, NULL);
            g_free(comment);
        }
    }
    gst_tag_list_set_scope(tags, GST_TAG_SCOPE_GLOBAL);
    return tags;
}

/* ---------------------------------------------------------------- song --- */

/* Moves the song to `frame`. FALSE (an error posted) when memory ran out. */
static gboolean seek_song(GstFcDec* self, guint64 frame)
{
    if (frame == self->song_frame) return TRUE;
    if (ornavel_fc_seek(self->song, frame) != 0) {
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("out of memory"),
                          ("ornavel_fc_seek to frame %" G_GUINT64_FORMAT " failed", frame));
        return FALSE;
    }
    GST_OBJECT_LOCK(self);
    self->song_frame = frame;
    GST_OBJECT_UNLOCK(self);
    return TRUE;
}

/* The segment's end as a frame: the end of the song's passes, or earlier. */
static void update_stop_frame(GstFcDec* self)
{
    /* Has to run again whenever the segment or end_frame changes. A segment stop of 1 s is frame
       44100, so 44099 is the last frame played; if the passes end at frame 30000, that wins. For
       an endless song the segment's stop alone counts. */
    guint64 stop = self->end_frame;
    if (GST_CLOCK_TIME_IS_VALID(self->segment.stop)) {
        const guint64 segment_stop = time_to_frame((GstClockTime)self->segment.stop);
        if (segment_stop < stop) stop = segment_stop;
    }
    self->stop_frame = stop;
}

/* ---------------------------------------------------------- source task --- */

/* Where the segment ends, for SEGMENT_DONE: its stop, or the end of the
 * song's passes when that comes first. */
static gint64 segment_end_time(GstFcDec* self)
{
    const GstClockTime end =
        self->end_frame == G_MAXUINT64 ? GST_CLOCK_TIME_NONE : frames_to_time(self->end_frame);
    const GstClockTime stop = (GstClockTime)self->segment.stop;
    if (!GST_CLOCK_TIME_IS_VALID(stop)) return (gint64)end;
    if (!GST_CLOCK_TIME_IS_VALID(end)) return (gint64)stop;
    return (gint64)MIN(stop, end);
}

static void push_end(GstFcDec* self)
{
    GstEvent* event;
    if (self->segment.flags & GST_SEGMENT_FLAG_SEGMENT) {
        const gint64 position = segment_end_time(self);
        GstMessage* message =
            gst_message_new_segment_done(GST_OBJECT(self), GST_FORMAT_TIME, position);
        if (self->seek_seqnum != GST_SEQNUM_INVALID)
            gst_message_set_seqnum(message, self->seek_seqnum);
        gst_element_post_message(GST_ELEMENT(self), message);
        event = gst_event_new_segment_done(GST_FORMAT_TIME, position);
    } else {
        event = gst_event_new_eos();
    }
    if (self->seek_seqnum != GST_SEQNUM_INVALID) gst_event_set_seqnum(event, self->seek_seqnum);
    gst_pad_push_event(self->srcpad, event);
}

static gboolean apply_seek(GstFcDec* self, const Seek* seek);

/* Takes the non-flushing seek waiting for the task, if there is one (with
 * the source pad's stream lock held). */
static void apply_pending_seek(GstFcDec* self)
{
    GST_OBJECT_LOCK(self);
    const gboolean have_seek = self->have_pending_seek;
    const Seek seek = self->pending_seek;
    self->have_pending_seek = FALSE;
    GST_OBJECT_UNLOCK(self);
    if (have_seek && !apply_seek(self, &seek)) GST_DEBUG_OBJECT(self, "the seek is not taken");
}

/* Pauses the task, unless a seek has come that it is to take. */
static void pause_unless_seek(GstFcDec* self)
{
    GST_OBJECT_LOCK(self);
    if (!self->have_pending_seek) gst_pad_pause_task(self->srcpad);
    GST_OBJECT_UNLOCK(self);
}

static void gst_fc_dec_loop(GstFcDec* self)
{
    GstFlowReturn ret;

    apply_pending_seek(self);

    if (self->need_segment) {
        GstEvent* event = gst_event_new_segment(&self->segment);
        if (self->seek_seqnum != GST_SEQNUM_INVALID) gst_event_set_seqnum(event, self->seek_seqnum);
        gst_pad_push_event(self->srcpad, event);
        self->need_segment = FALSE;
    }
    if (!self->sent_tags) {
        gst_pad_push_event(self->srcpad, gst_event_new_tag(song_tags(self->song)));
        self->sent_tags = TRUE;
    }

    const guint64 frame = self->song_frame;
    if (frame >= self->stop_frame) {
        GST_DEBUG_OBJECT(self, "the end at frame %" G_GUINT64_FORMAT, frame);
        push_end(self);
        pause_unless_seek(self);
        return;
    }
    const guint64 rest = self->stop_frame - frame;
    const gsize frames = rest < BUFFER_FRAMES ? (gsize)rest : BUFFER_FRAMES;
    const gsize channels = (gsize)self->channels;
    GstBuffer* buffer = gst_buffer_new_allocate(NULL, frames * channels * sizeof(gint16), NULL);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    gint16* samples = (gint16*)map.data;
    ornavel_fc_render(self->song, samples, frames);
#if G_BYTE_ORDER == G_BIG_ENDIAN
    for (gsize i = 0; i < frames * channels; ++i) samples[i] = GINT16_TO_LE(samples[i]);
#endif
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_OFFSET(buffer) = frame;
    GST_BUFFER_OFFSET_END(buffer) = frame + frames;
    GST_BUFFER_PTS(buffer) = frames_to_time(frame);
    GST_BUFFER_DURATION(buffer) = frames_to_time(frame + frames) - GST_BUFFER_PTS(buffer);
    if (self->discont) {
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
        self->discont = FALSE;
    }
    GST_OBJECT_LOCK(self);
    self->song_frame = frame + frames;
    self->segment.position = frames_to_time(frame + frames);
    GST_OBJECT_UNLOCK(self);

    ret = gst_pad_push(self->srcpad, buffer);
    if (ret != GST_FLOW_OK) {
        GST_DEBUG_OBJECT(self, "pausing: %s", gst_flow_get_name(ret));
        if (ret == GST_FLOW_EOS) {
            push_end(self);
            pause_unless_seek(self);
            return;
        }
        gst_pad_pause_task(self->srcpad);
        if (ret == GST_FLOW_NOT_LINKED || ret < GST_FLOW_EOS) {
            GST_ELEMENT_FLOW_ERROR(self, ret);
            gst_pad_push_event(self->srcpad, gst_event_new_eos());
        }
    }
}

/* -------------------------------------------------------------- sink pad --- */

static void fail_too_large(GstFcDec* self, guint64 size)
{
    /* The readers' words: "N bytes: " or, for a stream of unknown size that
     * brought more, "more than LIMIT bytes: ". */
    gchar* what = size > 0 ? g_strdup_printf("%" G_GUINT64_FORMAT " bytes", size)
                           : g_strdup_printf("more than %d bytes", ORNAVEL_FC_MAX_FILE_SIZE);
    GST_ELEMENT_ERROR(self, STREAM, DECODE,
                      ("%s: larger than any module file (at most %d bytes)", what,
                       ORNAVEL_FC_MAX_FILE_SIZE),
                      (NULL));
    g_free(what);
    self->failed = TRUE;
}

static GstFlowReturn gst_fc_dec_chain(GstPad* pad, GstObject* parent, GstBuffer* buffer)
{
    GstFcDec* self = GST_FC_DEC(parent);
    (void)pad;
    if (self->failed) {
        gst_buffer_unref(buffer);
        return GST_FLOW_ERROR;
    }
    const gsize limit = ORNAVEL_FC_MAX_FILE_SIZE;
    if (!self->size_checked) {
        /* A file known to be too large is refused before it is read. */
        gint64 size = -1;
        self->size_checked = TRUE;
        if (gst_pad_peer_query_duration(self->sinkpad, GST_FORMAT_BYTES, &size) && size > 0 &&
            (guint64)size > limit) {
            gst_buffer_unref(buffer);
            fail_too_large(self, (guint64)size);
            return GST_FLOW_ERROR;
        }
    }
    gst_adapter_push(self->adapter, buffer);
    const gsize have = gst_adapter_available(self->adapter);
    if (have > limit) {
        /* Past the limit the rest is not read: the size stays unknown. */
        gst_adapter_clear(self->adapter);
        fail_too_large(self, 0);
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

/* Opens the module, set up as the properties say and for the channels
 * downstream takes; NULL (an error posted) when the module is refused. */
static ornavel_fc* open_song(GstFcDec* self, const void* data, gsize size, gint* channels)
{
    GST_OBJECT_LOCK(self);
    const gint stereo = self->stereo;
    GST_OBJECT_UNLOCK(self);
    int code = ORNAVEL_FC_OK;
    char why[256];
    ornavel_fc* song = ornavel_fc_open2(data, size, &code, why, sizeof why);
    if (!song) {
        if (code == ORNAVEL_FC_ERROR_NO_MEMORY) {
            GST_ELEMENT_ERROR(
                self, RESOURCE, FAILED, ("%s", why),
                ("the module of %" G_GSIZE_FORMAT " bytes: %s", size, ornavel_fc_strerror(code)));
        } else {
            GST_ELEMENT_ERROR(self, STREAM, DECODE, ("%s", why),
                              ("the module of %" G_GSIZE_FORMAT " bytes is refused: %s", size,
                               ornavel_fc_strerror(code)));
        }
        return NULL;
    }
    *channels = choose_channels(self, stereo);
    const gint separation =
        stereo == STEREO_AUTO ? (*channels == 2 ? AUTO_SEPARATION : STEREO_MONO) : stereo;
    ornavel_fc_set_stereo(song, separation);
    GST_DEBUG_OBJECT(self, "a %d module, %d channels, separation %d", ornavel_fc_format(song),
                     *channels, separation);
    return song;
}

/* Upstream's end of stream: the whole module is there. Opens it and starts
 * the task that plays it. */
static gboolean start_playing(GstFcDec* self)
{
    const gsize size = gst_adapter_available(self->adapter);
    guint8* data = size > 0 ? gst_adapter_take(self->adapter, size) : NULL;
    gboolean ok = FALSE;
    gint channels = 0;

    GST_PAD_STREAM_LOCK(self->srcpad);
    ornavel_fc* song = open_song(self, data, size, &channels);
    g_free(data);
    if (song) {
        GST_OBJECT_LOCK(self);
        const guint loops = self->loops;
        GST_OBJECT_UNLOCK(self);
        const guint64 end = loops == 0 ? G_MAXUINT64 : ornavel_fc_frames_of_passes(song, loops);
        GST_OBJECT_LOCK(self);
        self->song = song;
        self->song_frame = 0;
        self->end_frame = end;
        self->channels = channels;
        self->segment.duration = end == G_MAXUINT64 ? GST_CLOCK_TIME_NONE : frames_to_time(end);
        GST_OBJECT_UNLOCK(self);
        /* A seek made before the file was complete is kept in the segment. */
        guint64 first = GST_CLOCK_TIME_IS_VALID(self->segment.start)
                            ? time_to_frame((GstClockTime)self->segment.start)
                            : 0;
        if (first > end) first = end;
        ok = seek_song(self, first);
    }
    if (ok) {
        GstCaps* caps = output_caps(channels);
        if (gst_pad_is_linked(self->srcpad) &&
            !gst_pad_peer_query_accept_caps(self->srcpad, caps)) {
            GST_ELEMENT_ERROR(
                self, STREAM, FORMAT,
                ("downstream takes no %s audio", channels == 2 ? "two-channel" : "mono"),
                ("caps %" GST_PTR_FORMAT " refused", caps));
            ok = FALSE;
        } else {
            /* The event holds a reference of its own. */
            gst_pad_push_event(self->srcpad, gst_event_new_caps(caps));
        }
        gst_caps_unref(caps);
    }
    if (ok) {
        update_stop_frame(self);
        self->need_segment = TRUE;
        self->discont = TRUE;
        if (self->end_frame != G_MAXUINT64)
            gst_element_post_message(GST_ELEMENT(self),
                                     gst_message_new_duration_changed(GST_OBJECT(self)));
        ok = gst_pad_start_task(self->srcpad, (GstTaskFunction)gst_fc_dec_loop, self, NULL);
    }
    GST_PAD_STREAM_UNLOCK(self->srcpad);
    if (!ok) {
        /* The error is posted; downstream ends its preroll with the stream. */
        self->failed = TRUE;
        gst_pad_push_event(self->srcpad, gst_event_new_eos());
    }
    return ok;
}

static gboolean gst_fc_dec_sink_event(GstPad* pad, GstObject* parent, GstEvent* event)
{
    GstFcDec* self = GST_FC_DEC(parent);
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_EOS:
            gst_event_unref(event);
            if (self->failed) return FALSE;
            if (self->song) return TRUE; /* playing already: the file is whole */
            return start_playing(self);
        case GST_EVENT_CAPS:
        case GST_EVENT_SEGMENT:
            /* The file's own: the audio gets caps and a segment of its own. */
            gst_event_unref(event);
            return TRUE;
        case GST_EVENT_FLUSH_STOP:
            gst_adapter_clear(self->adapter);
            gst_event_unref(event);
            return TRUE;
        case GST_EVENT_FLUSH_START:
            gst_event_unref(event);
            return TRUE;
        default:
            return gst_pad_event_default(pad, parent, event);
    }
}

/* ------------------------------------------------------------ source pad --- */

/* A seek position in frames or bytes as time; relative positions (negative
 * for END) keep their sign. */
static gboolean seek_value_to_time(gint channels, GstFormat format, GstSeekType type, gint64* value)
{
    if (type == GST_SEEK_TYPE_NONE || *value == -1) return TRUE;
    const gboolean negative = *value < 0;
    gint64 time = 0;
    if (!convert_value(channels, format, negative ? -*value : *value, GST_FORMAT_TIME, &time))
        return FALSE;
    *value = negative ? -time : time;
    return TRUE;
}

/* Whether gst_segment_do_seek takes `seek` on `segment`: it places start
 * and stop as that function does (in its unsigned arithmetic, so that a
 * start before the beginning counted from the end lands on the end) and
 * the start must not lie after the stop. Checked first, for a seek it
 * refuses is also a critical warning of its own. A seek from the end while
 * the end is not known is refused here. */
static gboolean seek_fits(const GstSegment* segment, const Seek* seek)
{
    const guint64 none = GST_CLOCK_TIME_NONE;
    const guint64 duration = segment->duration;
    guint64 start, stop;
    switch (seek->start_type) {
        case GST_SEEK_TYPE_SET:
            start = seek->start == -1 ? 0 : (guint64)seek->start;
            break;
        case GST_SEEK_TYPE_END:
            if (duration == none) return FALSE;
            start = duration + (guint64)seek->start;
            break;
        default:
            start = segment->start;
            break;
    }
    if (duration != none)
        start = MIN(start, duration);
    else
        start = (guint64)MAX((gint64)start, 0);
    switch (seek->stop_type) {
        case GST_SEEK_TYPE_SET:
            stop = (guint64)seek->stop;
            break;
        case GST_SEEK_TYPE_END:
            if (duration == none) return FALSE;
            stop = duration + (guint64)seek->stop;
            break;
        default:
            stop = segment->stop;
            break;
    }
    if (stop == none) return TRUE;
    stop = duration != none ? (guint64)CLAMP((gint64)stop, 0, (gint64)duration)
                            : (guint64)MAX((gint64)stop, 0);
    return start <= stop;
}

/* Takes a seek into the segment and moves the song there (with the source
 * pad's stream lock held). As the parsers do: a non-flushing seek takes the
 * running time at the position reached as the new segment's base, a
 * flushing one begins again at 0. FALSE when it is not taken. */
static gboolean apply_seek(GstFcDec* self, const Seek* seek)
{
    GstSegment segment = self->segment;
    gboolean update = FALSE;
    if (!seek_fits(&segment, seek) ||
        !gst_segment_do_seek(&segment, seek->rate, GST_FORMAT_TIME, seek->flags, seek->start_type,
                             (guint64)seek->start, seek->stop_type, (guint64)seek->stop, &update))
        return FALSE;
    if (self->song) {
        const GstClockTime at = GST_CLOCK_TIME_IS_VALID(segment.position) ? segment.position : 0;
        guint64 first = time_to_frame(at);
        if (first > self->end_frame) first = self->end_frame;
        if (!seek_song(self, first)) return FALSE;
    }
    GST_OBJECT_LOCK(self);
    self->segment = segment;
    GST_OBJECT_UNLOCK(self);
    self->seek_seqnum = seek->seqnum;
    self->discont = TRUE;
    if (segment.flags & GST_SEGMENT_FLAG_SEGMENT) {
        GstMessage* m = gst_message_new_segment_start(GST_OBJECT(self), GST_FORMAT_TIME,
                                                      (gint64)segment.position);
        gst_message_set_seqnum(m, seek->seqnum);
        gst_element_post_message(GST_ELEMENT(self), m);
    }
    if (self->song) {
        update_stop_frame(self);
        self->need_segment = TRUE;
    }
    GST_DEBUG_OBJECT(self, "seek taken: %" GST_SEGMENT_FORMAT ", first frame %" G_GUINT64_FORMAT,
                     &segment, self->song_frame);
    return TRUE;
}

/* A seek from upstream's side. A flushing one is taken at once: the flush
 * frees the streaming thread, the task is paused and the song moved. A
 * non-flushing one is handed to the task, which takes it before its next
 * buffer: waiting here for the task could wait for ever on a sink that
 * holds its buffer (a non-flushing seek in PAUSED, or while the pipeline
 * is getting back to PLAYING after a flushing one). */
static gboolean do_seek(GstFcDec* self, GstEvent* event)
{
    GstFormat format;
    Seek seek;
    gst_event_parse_seek(event, &seek.rate, &format, &seek.flags, &seek.start_type, &seek.start,
                         &seek.stop_type, &seek.stop);
    seek.seqnum = gst_event_get_seqnum(event);
    if (seek.rate <= 0.0) {
        GST_DEBUG_OBJECT(self, "no reverse play (rate %g)", seek.rate);
        return FALSE;
    }
    if (seek.flags & GST_SEEK_FLAG_INSTANT_RATE_CHANGE) {
        GST_DEBUG_OBJECT(self, "no instant rate change");
        return FALSE;
    }
    GST_OBJECT_LOCK(self);
    const gint channels = self->channels;
    GST_OBJECT_UNLOCK(self);
    if (format != GST_FORMAT_TIME) {
        if ((format != GST_FORMAT_DEFAULT && format != GST_FORMAT_BYTES) ||
            !seek_value_to_time(channels, format, seek.start_type, &seek.start) ||
            !seek_value_to_time(channels, format, seek.stop_type, &seek.stop)) {
            GST_DEBUG_OBJECT(self, "no seek in %s now", gst_format_get_name(format));
            return FALSE;
        }
    }
    GST_DEBUG_OBJECT(self,
                     "seek at rate %g to %" G_GINT64_FORMAT " (type %d), stop %" G_GINT64_FORMAT
                     " (type %d), flags 0x%x",
                     seek.rate, seek.start, seek.start_type, seek.stop, seek.stop_type, seek.flags);
    GST_OBJECT_LOCK(self);
    const gboolean fits = seek_fits(&self->segment, &seek);
    const gboolean flush = (seek.flags & GST_SEEK_FLAG_FLUSH) != 0;
    if (fits && !flush) {
        self->pending_seek = seek;
        self->have_pending_seek = TRUE;
    }
    const gboolean have_song = self->song != NULL;
    GST_OBJECT_UNLOCK(self);
    if (!fits) {
        GST_DEBUG_OBJECT(self, "no such place: a start after the stop, or from an unknown end");
        return FALSE;
    }
    if (!flush) {
        /* A task paused at the end goes on with the seek. */
        if (have_song)
            gst_pad_start_task(self->srcpad, (GstTaskFunction)gst_fc_dec_loop, self, NULL);
        return TRUE;
    }

    GstEvent* e = gst_event_new_flush_start();
    gst_event_set_seqnum(e, seek.seqnum);
    gst_pad_push_event(self->srcpad, e);
    gst_pad_pause_task(self->srcpad);
    GST_PAD_STREAM_LOCK(self->srcpad);
    e = gst_event_new_flush_stop(TRUE);
    gst_event_set_seqnum(e, seek.seqnum);
    gst_pad_push_event(self->srcpad, e);
    /* A non-flushing seek not yet taken comes first. */
    apply_pending_seek(self);
    const gboolean ok = apply_seek(self, &seek);
    /* The flush took the segment away and what was on its way: the
     * segment in force goes again, and the next buffer is a break. */
    self->discont = TRUE;
    if (self->song) {
        self->need_segment = TRUE;
        gst_pad_start_task(self->srcpad, (GstTaskFunction)gst_fc_dec_loop, self, NULL);
    }
    GST_PAD_STREAM_UNLOCK(self->srcpad);
    GST_DEBUG_OBJECT(self, "seek %s, first frame %" G_GUINT64_FORMAT, ok ? "done" : "refused",
                     self->song_frame);
    return ok;
}

static gboolean gst_fc_dec_src_event(GstPad* pad, GstObject* parent, GstEvent* event)
{
    GstFcDec* self = GST_FC_DEC(parent);
    gboolean ok;
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_SEEK:
            ok = do_seek(self, event);
            gst_event_unref(event);
            return ok;
        default:
            return gst_pad_event_default(pad, parent, event);
    }
}

static gboolean gst_fc_dec_src_query(GstPad* pad, GstObject* parent, GstQuery* query)
{
    GstFcDec* self = GST_FC_DEC(parent);
    GstFormat format;
    switch (GST_QUERY_TYPE(query)) {
        case GST_QUERY_POSITION: {
            gst_query_parse_position(query, &format, NULL);
            GST_OBJECT_LOCK(self);
            const gboolean have = self->song != NULL;
            const guint64 frame = self->song_frame;
            const gint channels = self->channels;
            GST_OBJECT_UNLOCK(self);
            gint64 value = 0;
            if (!have ||
                !convert_value(channels, GST_FORMAT_DEFAULT, (gint64)frame, format, &value))
                return FALSE;
            gst_query_set_position(query, format, value);
            return TRUE;
        }
        case GST_QUERY_DURATION: {
            gst_query_parse_duration(query, &format, NULL);
            GST_OBJECT_LOCK(self);
            const gboolean have = self->song != NULL;
            const guint64 end = self->end_frame;
            const gint channels = self->channels;
            GST_OBJECT_UNLOCK(self);
            if (!have) return FALSE;
            gint64 value = -1;
            if (end != G_MAXUINT64 &&
                !convert_value(channels, GST_FORMAT_DEFAULT, (gint64)end, format, &value))
                return FALSE;
            if (end == G_MAXUINT64 && format != GST_FORMAT_TIME && format != GST_FORMAT_DEFAULT &&
                format != GST_FORMAT_BYTES)
                return FALSE;
            gst_query_set_duration(query, format, value);
            return TRUE;
        }
        case GST_QUERY_SEEKING: {
            gst_query_parse_seeking(query, &format, NULL, NULL, NULL);
            GST_OBJECT_LOCK(self);
            const gboolean have = self->song != NULL;
            const guint64 end = self->end_frame;
            const gint channels = self->channels;
            GST_OBJECT_UNLOCK(self);
            gint64 last = -1;
            const gboolean known = format == GST_FORMAT_TIME || format == GST_FORMAT_DEFAULT ||
                                   (format == GST_FORMAT_BYTES && channels > 0);
            if (have && known && end != G_MAXUINT64)
                convert_value(channels, GST_FORMAT_DEFAULT, (gint64)end, format, &last);
            gst_query_set_seeking(query, format, have && known, have && known ? 0 : -1, last);
            return TRUE;
        }
        case GST_QUERY_CONVERT: {
            GstFormat from, to;
            gint64 value, result = 0;
            gst_query_parse_convert(query, &from, &value, &to, NULL);
            GST_OBJECT_LOCK(self);
            const gint channels = self->channels;
            GST_OBJECT_UNLOCK(self);
            if (!convert_value(channels, from, value, to, &result)) return FALSE;
            gst_query_set_convert(query, from, value, to, result);
            return TRUE;
        }
        case GST_QUERY_CAPS: {
            GstCaps* filter = NULL;
            gst_query_parse_caps(query, &filter);
            GstCaps* caps = gst_pad_get_current_caps(pad);
            if (!caps) {
                GST_OBJECT_LOCK(self);
                const gint stereo = self->stereo;
                GST_OBJECT_UNLOCK(self);
                caps = allowed_caps(stereo);
            }
            if (filter) {
                GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
                gst_caps_unref(caps);
                caps = both;
            }
            gst_query_set_caps_result(query, caps);
            gst_caps_unref(caps);
            return TRUE;
        }
        default:
            return gst_pad_query_default(pad, parent, query);
    }
}

/* Activation does not start the task, as there is nothing to play before the file is complete;
   start_playing does that. Pull mode is refused. */
static gboolean gst_fc_dec_src_activate_mode(GstPad* pad, GstObject* parent, GstPadMode mode,
                                             gboolean active)
{
    (void)parent;
    if (mode != GST_PAD_MODE_PUSH) return FALSE;
    /* Waits for the task to finish, so that reset can close the song afterwards without a render
       in progress. */
    if (!active) return gst_pad_stop_task(pad);
    return TRUE;
}

/* ---------------------------------------------------------------- element --- */

static void reset(GstFcDec* self)
{
    gst_adapter_clear(self->adapter);
    self->size_checked = FALSE;
    self->failed = FALSE;
    GST_OBJECT_LOCK(self);
    ornavel_fc_close(self->song);
    self->song = NULL;
    self->song_frame = 0;
    self->end_frame = 0;
    self->channels = 0;
    gst_segment_init(&self->segment, GST_FORMAT_TIME);
    self->have_pending_seek = FALSE;
    GST_OBJECT_UNLOCK(self);
    self->stop_frame = 0;
    self->need_segment = TRUE;
    self->sent_tags = FALSE;
    self->discont = TRUE;
    self->seek_seqnum = GST_SEQNUM_INVALID;
}

static GstStateChangeReturn gst_fc_dec_change_state(GstElement* element, GstStateChange transition)
{
    GstFcDec* self = GST_FC_DEC(element);
    /* Going up, the reset comes before the parent's handler activates the pads and data can
       arrive. Going down, it comes after that handler has deactivated them and the task has
       stopped. */
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) reset(self);
    GstStateChangeReturn ret = GST_ELEMENT_CLASS(parent_class)->change_state(element, transition);
    if (ret == GST_STATE_CHANGE_FAILURE) return ret;
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) reset(self);
    return ret;
}

/* The properties shape the stream from its start: they are taken in NULL
 * and READY only. Called with the object lock held; FALSE (and a warning)
 * in PAUSED or PLAYING, or on the way there. */
static gboolean settable(GstFcDec* self, GParamSpec* pspec)
{
    const GstState state = GST_STATE(self);
    const GstState next = GST_STATE_NEXT(self);
    if (state <= GST_STATE_READY && next <= GST_STATE_READY) return TRUE;
    g_warning(
        "%s: the property '%s' is only changed in the NULL or READY state, not in %s: "
        "it stays as it is",
        GST_OBJECT_NAME(self), g_param_spec_get_name(pspec),
        gst_element_state_get_name(next > state ? next : state));
    return FALSE;
}

static void gst_fc_dec_set_property(GObject* object, guint id, const GValue* value,
                                    GParamSpec* pspec)
{
    GstFcDec* self = GST_FC_DEC(object);
    switch (id) {
        case PROP_STEREO:
            GST_OBJECT_LOCK(self);
            if (settable(self, pspec)) self->stereo = g_value_get_int(value);
            GST_OBJECT_UNLOCK(self);
            break;
        case PROP_LOOPS:
            GST_OBJECT_LOCK(self);
            if (settable(self, pspec)) self->loops = g_value_get_uint(value);
            GST_OBJECT_UNLOCK(self);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
}

static void gst_fc_dec_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    GstFcDec* self = GST_FC_DEC(object);
    switch (id) {
        case PROP_STEREO:
            GST_OBJECT_LOCK(self);
            g_value_set_int(value, self->stereo);
            GST_OBJECT_UNLOCK(self);
            break;
        case PROP_LOOPS:
            GST_OBJECT_LOCK(self);
            g_value_set_uint(value, self->loops);
            GST_OBJECT_UNLOCK(self);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
}

static void gst_fc_dec_finalize(GObject* object)
{
    GstFcDec* self = GST_FC_DEC(object);
    ornavel_fc_close(self->song);
    g_object_unref(self->adapter);
    G_OBJECT_CLASS(parent_class)->finalize(object);
}

static void gst_fc_dec_class_init(GstFcDecClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);

    object_class->set_property = gst_fc_dec_set_property;
    object_class->get_property = gst_fc_dec_get_property;
    object_class->finalize = gst_fc_dec_finalize;
    element_class->change_state = GST_DEBUG_FUNCPTR(gst_fc_dec_change_state);

    g_object_class_install_property(
        object_class, PROP_STEREO,
        g_param_spec_int("stereo", "Stereo",
                         "-2: two channels at separation 70 (as fctool render --stereo=70), or "
                         "one (as fctool render) when downstream takes only one; -1: mono; 0 "
                         "to 100: two channels with the Amiga's panning (voices 0 and 3 left, 1 "
                         "and 2 right) at that separation, as fctool render --stereo=PERCENT",
                         STEREO_AUTO, 100, DEFAULT_STEREO,
                         G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY));
    g_object_class_install_property(
        object_class, PROP_LOOPS,
        g_param_spec_uint("loops", "Loops",
                          "Passes of the song before the end of the stream (0: without end)", 0,
                          G_MAXUINT, DEFAULT_LOOPS,
                          G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY));

    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(
        element_class, "Future Composer decoder", "Codec/Decoder/Audio",
        "Plays Future Composer 1.3 and 1.4 modules with Ornavel's replayer (libornavel-fc)",
        "Ornavel developers <ornavel@users.noreply.github.com>");
    GST_DEBUG_CATEGORY_INIT(gst_fc_dec_debug, "fcdec", 0, "Future Composer decoder");
}

static void gst_fc_dec_init(GstFcDec* self)
{
    self->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
    gst_pad_set_chain_function(self->sinkpad, GST_DEBUG_FUNCPTR(gst_fc_dec_chain));
    gst_pad_set_event_function(self->sinkpad, GST_DEBUG_FUNCPTR(gst_fc_dec_sink_event));
    gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);

    self->srcpad = gst_pad_new_from_static_template(&src_template, "src");
    gst_pad_set_event_function(self->srcpad, GST_DEBUG_FUNCPTR(gst_fc_dec_src_event));
    gst_pad_set_query_function(self->srcpad, GST_DEBUG_FUNCPTR(gst_fc_dec_src_query));
    gst_pad_set_activatemode_function(self->srcpad,
                                      GST_DEBUG_FUNCPTR(gst_fc_dec_src_activate_mode));
    gst_element_add_pad(GST_ELEMENT(self), self->srcpad);

    self->stereo = DEFAULT_STEREO;
    self->loops = DEFAULT_LOOPS;
    self->adapter = gst_adapter_new();
    self->song = NULL;
    reset(self);
}
