/* fcdec: takes a whole Future Composer 1.3 or 1.4 module file from upstream
 * and plays its song with libornavel-fc, as 16-bit signed little-endian
 * audio at 44 100 Hz, in mono or (property "stereo") in stereo with the
 * Amiga's panning, for "loops" passes of the song or without end.
 *
 * The sink pad collects the file up to upstream's end of stream (refusing
 * more than the largest module file); then the module is opened and a task
 * on the source pad pushes buffers of 4410 frames (0.1 s). Seeks in time are
 * answered here: the song is played from its start, unheard, up to the
 * first frame at or after the position asked for. */
#include "gstfcdec.h"

#include <string.h>

#include <gst/audio/audio.h>
#include <gst/base/base.h>
#include <ornavel/fc.h>

#include "FcModuleCheck.h"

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

#define DEFAULT_STEREO (-1)
#define DEFAULT_LOOPS 1
#define BUFFER_FRAMES 4410
#define CONTAINER_FORMAT "Future Composer 1.3/1.4"

struct _GstFcDec {
    GstElement parent;

    GstPad* sinkpad;
    GstPad* srcpad;

    /* Properties, under the object lock. */
    gint stereo; /* -1: mono; 0..100: stereo separation */
    guint loops; /* passes of the song; 0: without end */

    /* The module file as it arrives (sink pad's streaming thread). */
    GstAdapter* adapter;
    gboolean size_checked; /* upstream's size has been asked */
    gboolean failed;       /* an error has been posted: nothing more is taken */

    /* From the end of the file on, under the source pad's stream lock; the
     * numbers read by queries also under the object lock. */
    GBytes* module;
    ornavel_fc* song;
    guint64 song_frame; /* the next frame the song renders */
    guint64 end_frame;  /* frames of "loops" passes; G_MAXUINT64 without end */
    guint64 stop_frame; /* where the segment ends: end_frame or earlier */
    /* Set by open_song from the stereo property. Buffer sizes and caps are taken from this field,
       so they match what the open song renders even if the property is written later. */
    gint channels;
    /* Also holds a seek that came before the song was open; start_playing reads its start and
       stop. */
    GstSegment segment;
    /* Set whenever the segment has changed; the task then sends it ahead of its next buffer. */
    gboolean need_segment;
    gboolean sent_tags;
    guint32 seek_seqnum; /* of the last seek, or GST_SEQNUM_INVALID */
};

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-future-composer"));

static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) S16LE, rate = (int) 44100, "
                    "channels = (int) 1, layout = (string) interleaved; "
                    "audio/x-raw, format = (string) S16LE, rate = (int) 44100, "
                    "channels = (int) 2, channel-mask = (bitmask) 0x3, "
                    "layout = (string) interleaved"));

/* Names the pointer to the parent class that G_DEFINE_TYPE makes; finalize and the state change
   call the parent's methods through it. */
#define gst_fc_dec_parent_class parent_class
G_DEFINE_TYPE(GstFcDec, gst_fc_dec, GST_TYPE_ELEMENT);
/* Primary rank lets autopluggers such as decodebin choose the element by its sink caps. */
GST_ELEMENT_REGISTER_DEFINE(fcdec, "fcdec", GST_RANK_PRIMARY, GST_TYPE_FC_DEC);

/* ---------------------------------------------------------------- time --- */

static GstClockTime frames_to_time(guint64 frames)
{
    /* Rounds down: frame 4410 is 100000000 ns, and frame 1 is 22675 ns (22675.7 cut). */
    return gst_util_uint64_scale_int(frames, GST_SECOND, ORNAVEL_FC_RATE);
}

/* The first frame at or after `time`: ceil(time x 44100 / 1 s). */
static guint64 time_to_frame(GstClockTime time)
{
    /* Rounding up undoes the rounding down of frames_to_time: 22675 ns is 0.99997 frames and gives
       frame 1 again, so a seek to a buffer's own timestamp lands on that buffer's first frame. */
    return gst_util_uint64_scale_int_ceil(time, ORNAVEL_FC_RATE, GST_SECOND);
}

/* ---------------------------------------------------------------- song --- */

/* Opens the song from the module file, set up as the properties say, at its
 * first frame. FALSE (an error posted) when the module is refused. */
static gboolean open_song(GstFcDec* self)
{
    /* The caller holds the source pad's stream lock and has set the module. The block is kept
       after opening because a seek backwards opens the song from it again. */
    gsize size = 0;
    const void* data = g_bytes_get_data(self->module, &size);
    char why[256];
    /* The song played so far goes first: the new one replaces it. */
    GST_OBJECT_LOCK(self);
    /* The pointer is taken out under the object lock, so a query sees either a whole song or none;
       while the new one is being opened, position and duration queries find no song and fail. */
    ornavel_fc* old = self->song;
    self->song = NULL;
    self->song_frame = 0;
    GST_OBJECT_UNLOCK(self);
    ornavel_fc_close(old);
    ornavel_fc* song = ornavel_fc_open(data, size, why, sizeof why);
    if (!song) {
        GST_ELEMENT_ERROR(self, STREAM, DECODE, ("%s", why),
                          ("the module of %" G_GSIZE_FORMAT " bytes is refused", size));
        return FALSE;
    }
    /* Both properties are copied under one lock, so the song is set up from a single consistent
       pair. */
    GST_OBJECT_LOCK(self);
    const gint stereo = self->stereo;
    const guint loops = self->loops;
    GST_OBJECT_UNLOCK(self);
    /* Has to come before the first render, after which the setter refuses. The property's range,
       -1 to 100, is the one the setter takes. */
    ornavel_fc_set_stereo(song, stereo);
    /* G_MAXUINT64 stands for "without end": as a frame number it is out of reach, so the
       comparisons with the stop frame need no special case. */
    guint64 end = loops == 0 ? G_MAXUINT64 : ornavel_fc_frames_of_passes(song, loops);

    /* Song, position, end and channel count are published together, so a query does not pair the
       new song with the old length. */
    GST_OBJECT_LOCK(self);
    self->song = song;
    self->song_frame = 0;
    self->end_frame = end;
    self->channels = stereo < 0 ? 1 : 2;
    GST_OBJECT_UNLOCK(self);
    return TRUE;
}

/* Renders and drops frames up to `frame`, from the start again when the
 * song is past it. */
static gboolean move_song_to(GstFcDec* self, guint64 frame)
{
    /* The song renders forwards, so an earlier frame means opening it anew. From frame 44100 back
       to 22050 the song is reopened and five blocks of 4410 are dropped; from 44100 on to 50000 it
       stays open and drops 4410 and then 1490 frames. */
    if (!self->song || frame < self->song_frame) {
        if (!open_song(self)) return FALSE;
    }
    /* Read after open_song, which may have set it; the scratch block must hold a full block of
       frames in the song's present channel count. */
    const gsize channels = (gsize)self->channels;
    gint16* scratch = g_new(gint16, channels * BUFFER_FRAMES);
    guint64 at = self->song_frame;
    while (at < frame) {
        const guint64 rest = frame - at;
        const gsize take = rest < BUFFER_FRAMES ? (gsize)rest : BUFFER_FRAMES;
        /* The stream does not depend on how it is cut into calls, so the frames after the skip are
           the same as if the song had been played up to here. */
        ornavel_fc_render(self->song, scratch, take);
        at += take;
    }
    g_free(scratch);
    /* The position is published once the skip is done; until then a query gets the value from
       before it. */
    GST_OBJECT_LOCK(self);
    self->song_frame = at;
    GST_OBJECT_UNLOCK(self);
    return TRUE;
}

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

/* ---------------------------------------------------------- source task --- */

static void push_end(GstFcDec* self)
{
    GstEvent* event;
    /* After a segment seek the application expects segment-done instead of end of stream, so that
       it can seek again and go on without a flush. The message tells the application, the event
       tells downstream, and both carry the same position. */
    if (self->segment.flags & GST_SEGMENT_FLAG_SEGMENT) {
        const gint64 position = (gint64)frames_to_time(self->song_frame);
        GstMessage* message =
            gst_message_new_segment_done(GST_OBJECT(self), GST_FORMAT_TIME, position);
        if (self->seek_seqnum != GST_SEQNUM_INVALID)
            gst_message_set_seqnum(message, self->seek_seqnum);
        gst_element_post_message(GST_ELEMENT(self), message);
        event = gst_event_new_segment_done(GST_FORMAT_TIME, position);
    } else {
        event = gst_event_new_eos();
    }
    /* The number of the seek lets the application match this end to the seek that led to it. */
    if (self->seek_seqnum != GST_SEQNUM_INVALID) gst_event_set_seqnum(event, self->seek_seqnum);
    gst_pad_push_event(self->srcpad, event);
}

/* One turn of the source pad's task, run with that pad's stream lock held: pending events first,
   then one buffer or the end. The caps were sent by start_playing before the task began, as
   GStreamer wants caps ahead of the segment. */
static void gst_fc_dec_loop(GstFcDec* self)
{
    GstFlowReturn ret;

    if (self->need_segment) {
        GstEvent* event = gst_event_new_segment(&self->segment);
        if (self->seek_seqnum != GST_SEQNUM_INVALID) gst_event_set_seqnum(event, self->seek_seqnum);
        gst_pad_push_event(self->srcpad, event);
        self->need_segment = FALSE;
    }
    if (!self->sent_tags) {
        GstTagList* tags = gst_tag_list_new(GST_TAG_CONTAINER_FORMAT, CONTAINER_FORMAT, NULL);
        gst_tag_list_set_scope(tags, GST_TAG_SCOPE_GLOBAL);
        gst_pad_push_event(self->srcpad, gst_event_new_tag(tags));
        /* Stays set across seeks, so the tags go out once until reset clears it. */
        self->sent_tags = TRUE;
    }

    /* Read without the object lock: during playback this field is written under the stream lock,
       which this thread holds. */
    const guint64 frame = self->song_frame;
    /* Tested before rendering, so an empty stretch still sends its segment and then the end. With
       a stop at frame 10000 the buffers hold 4410, 4410 and 1180 frames, and the turn after them
       comes here. */
    if (frame >= self->stop_frame) {
        GST_DEBUG_OBJECT(self, "the end at frame %" G_GUINT64_FORMAT, frame);
        push_end(self);
        /* Paused, not stopped: a later seek starts the task again. */
        gst_pad_pause_task(self->srcpad);
        return;
    }
    const guint64 rest = self->stop_frame - frame;
    const gsize frames = rest < BUFFER_FRAMES ? (gsize)rest : BUFFER_FRAMES;
    const gsize channels = (gsize)self->channels;
    /* Two bytes a sample: a full stereo buffer is 4410 x 2 x 2 = 17640 bytes, and the last one
       before the stop may be shorter. */
    GstBuffer* buffer = gst_buffer_new_allocate(NULL, frames * channels * sizeof(gint16), NULL);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    gint16* samples = (gint16*)map.data;
    ornavel_fc_render(self->song, samples, frames);
#if G_BYTE_ORDER == G_BIG_ENDIAN
    /* The song writes samples in the machine's byte order, while the caps promise little-endian. */
    for (gsize i = 0; i < frames * channels; ++i) samples[i] = GINT16_TO_LE(samples[i]);
#endif
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_OFFSET(buffer) = frame;
    GST_BUFFER_OFFSET_END(buffer) = frame + frames;
    GST_BUFFER_PTS(buffer) = frames_to_time(frame);
    /* Taken as the difference of two rounded times, not by converting the frame count, so that
       each buffer ends exactly where the next begins and rounding leaves no gap or overlap. */
    GST_BUFFER_DURATION(buffer) = frames_to_time(frame + frames) - GST_BUFFER_PTS(buffer);
    if (frame == 0) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    GST_OBJECT_LOCK(self);
    /* Moved on before the push, which may block for long; a position query during that time gives
       the end of this buffer. */
    self->song_frame = frame + frames;
    GST_OBJECT_UNLOCK(self);

    ret = gst_pad_push(self->srcpad, buffer);
    /* Whatever the reason, the task pauses. A flushing result does nothing more, as the seek
       behind it will start the task again. End of stream from downstream is answered with the
       normal end. An unlinked pad or a real error is posted, followed by end of stream so that
       downstream does not wait. */
    if (ret != GST_FLOW_OK) {
        GST_DEBUG_OBJECT(self, "pausing: %s", gst_flow_get_name(ret));
        gst_pad_pause_task(self->srcpad);
        if (ret == GST_FLOW_EOS) {
            push_end(self);
        } else if (ret == GST_FLOW_NOT_LINKED || ret < GST_FLOW_EOS) {
            GST_ELEMENT_FLOW_ERROR(self, ret);
            gst_pad_push_event(self->srcpad, gst_event_new_eos());
        }
    }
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

/* -------------------------------------------------------------- sink pad --- */

static void fail_too_large(GstFcDec* self, guint64 size)
{
    /* A size of 0 means unknown and selects the "more than" wording. The failed flag then makes
       the chain function turn away further buffers and the end of stream go unplayed. */
    char why[128];
    ornavel_gst_too_large_text(size, why, sizeof why);
    GST_ELEMENT_ERROR(self, STREAM, DECODE, ("%s", why), (NULL));
    self->failed = TRUE;
}

static GstFlowReturn gst_fc_dec_chain(GstPad* pad, GstObject* parent, GstBuffer* buffer)
{
    GstFcDec* self = GST_FC_DEC(parent);
    (void)pad;
    if (self->failed) {
        /* The chain function owns the buffer it is given, so a path that does not hand it to the
           adapter must release it. */
        gst_buffer_unref(buffer);
        return GST_FLOW_ERROR;
    }
    const gsize limit = ornavel_gst_max_module_file_size();
    if (!self->size_checked) {
        /* A file known to be too large is refused before it is read. */
        gint64 size = -1;
        /* Set before the query, so upstream is asked once whatever it answers. Without a usable
           answer the size stays -1 and the byte count below enforces the limit. */
        self->size_checked = TRUE;
        if (gst_pad_peer_query_duration(self->sinkpad, GST_FORMAT_BYTES, &size) && size > 0 &&
            (guint64)size > limit) {
            gst_buffer_unref(buffer);
            fail_too_large(self, (guint64)size);
            return GST_FLOW_ERROR;
        }
    }
    /* The adapter owns the buffer from here on. */
    gst_adapter_push(self->adapter, buffer);
    const gsize have = gst_adapter_available(self->adapter);
    /* A file of exactly the limit is accepted; one byte more is refused. */
    if (have > limit) {
        /* Past the limit the rest is not read: the size stays unknown. */
        gst_adapter_clear(self->adapter);
        fail_too_large(self, 0);
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

/* Upstream's end of stream: the whole module is there. Opens it and starts
 * the task that plays it. */
static gboolean start_playing(GstFcDec* self)
{
    const gsize size = gst_adapter_available(self->adapter);
    /* The bytes leave the adapter and the GBytes owns them. gst_adapter_take needs a size above 0,
       so an empty file becomes an empty block without that call. */
    GBytes* module =
        g_bytes_new_take(size > 0 ? gst_adapter_take(self->adapter, size) : NULL, size);
    gboolean ok;

    /* Seeks arrive on other threads and take the same lock, so none can change the segment or the
       song between here and the start of the task. */
    GST_PAD_STREAM_LOCK(self->srcpad);
    if (self->module) g_bytes_unref(self->module);
    self->module = module;
    /* A seek made before the file was complete is kept in the segment. */
    const guint64 first = GST_CLOCK_TIME_IS_VALID(self->segment.start)
                              ? time_to_frame((GstClockTime)self->segment.start)
                              : 0;
    /* A kept seek to 2 s makes the first frame 88200: the song is opened at frame 0 and that many
       frames are dropped. If opening fails, nothing is skipped. */
    ok = open_song(self) && move_song_to(self, first);
    if (ok) {
        /* Has to follow open_song, which settles the channel count. */
        gst_pad_push_event(self->srcpad, gst_event_new_caps(output_caps(self->channels)));
        update_stop_frame(self);
        self->need_segment = TRUE;
        /* The length is known from here on, so the application is told to ask again; an endless
           song has none to report. */
        if (self->end_frame != G_MAXUINT64)
            gst_element_post_message(GST_ELEMENT(self),
                                     gst_message_new_duration_changed(GST_OBJECT(self)));
        /* The task needs the stream lock for its first turn, so it waits until the lock is
           released below. */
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
        /* The event is taken in, not passed on: the audio begins where the file ends, and
           downstream gets its own end from push_end. */
        case GST_EVENT_EOS:
            gst_event_unref(event);
            if (self->failed) return FALSE;
            if (self->module) return TRUE; /* playing already: the file is whole */
            return start_playing(self);
        case GST_EVENT_CAPS:
        case GST_EVENT_SEGMENT:
            /* The file's own: the audio gets caps and a segment of its own. */
            gst_event_unref(event);
            return TRUE;
        /* A flush upstream drops the part of the file collected so far. A module already taken out
           of the adapter plays on, and the flush is not passed to the audio side. */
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

static gboolean do_seek(GstFcDec* self, GstEvent* event)
{
    /* Stops the task, works out the new segment, moves the song there and starts the task again.
       Before the song is open the seek is just stored in the segment, for start_playing to use.
       The event stays the caller's to release. */
    gdouble rate;
    GstFormat format;
    GstSeekFlags flags;
    GstSeekType start_type, stop_type;
    gint64 start, stop;
    gst_event_parse_seek(event, &rate, &format, &flags, &start_type, &start, &stop_type, &stop);
    if (format != GST_FORMAT_TIME) {
        GST_DEBUG_OBJECT(self, "seeks only in time");
        return FALSE;
    }
    if (rate != 1.0) {
        GST_DEBUG_OBJECT(self, "seeks only at rate 1.0");
        return FALSE;
    }
    GST_DEBUG_OBJECT(self, "seek to %" GST_TIME_FORMAT " (%s), stop %" GST_TIME_FORMAT,
                     GST_TIME_ARGS((GstClockTime)start),
                     start_type == GST_SEEK_TYPE_SET ? "set" : "other",
                     GST_TIME_ARGS((GstClockTime)stop));
    const guint32 seqnum = gst_event_get_seqnum(event);
    const gboolean flush = (flags & GST_SEEK_FLAG_FLUSH) != 0;
    /* The flush has to come before the stream lock is asked for: the task may be blocked in a push
       with that lock held, and the flush makes the push return. Without one, the seek waits until
       the current buffer has been taken. */
    if (flush) {
        GstEvent* e = gst_event_new_flush_start();
        gst_event_set_seqnum(e, seqnum);
        gst_pad_push_event(self->srcpad, e);
    }
    /* Keeps the task from beginning another turn; taking the stream lock then waits for the turn
       in progress. */
    gst_pad_pause_task(self->srcpad);
    GST_PAD_STREAM_LOCK(self->srcpad);
    if (flush) {
        /* Ends the flushing state before new data can follow, since the task is still held off by
           the lock. TRUE resets the running time downstream. */
        GstEvent* e = gst_event_new_flush_stop(TRUE);
        gst_event_set_seqnum(e, seqnum);
        gst_pad_push_event(self->srcpad, e);
    }
    /* A copy is changed, so a refused seek leaves the segment in force as it was. */
    GstSegment segment = self->segment;
    gboolean update = FALSE;
    gboolean ok = gst_segment_do_seek(&segment, rate, format, flags, start_type, (guint64)start,
                                      stop_type, (guint64)stop, &update);
    if (ok && self->song) {
        const GstClockTime at = GST_CLOCK_TIME_IS_VALID(segment.position) ? segment.position : 0;
        const guint64 end = self->end_frame;
        guint64 first = time_to_frame(at);
        /* A seek past the end stops at the end instead of rendering further passes. For a song of
           60 s (2646000 frames), a seek to 70 s asks for frame 3087000 and gets 2646000; the task
           then finds itself at the stop and sends the end. */
        if (first > end) first = end;
        ok = move_song_to(self, first);
        if (ok) {
            /* The segment begins where the first frame lies. */
            segment.start = at;
            segment.position = at;
            segment.time = at;
        }
    }
    if (ok) {
        self->segment = segment;
        /* Stored with the segment, so the segment event and the end that follow carry this seek's
           number. */
        self->seek_seqnum = seqnum;
        if (self->song) {
            update_stop_frame(self);
            self->need_segment = TRUE;
            gst_pad_start_task(self->srcpad, (GstTaskFunction)gst_fc_dec_loop, self, NULL);
        }
    } else if (self->song) {
        /* Nothing changed: go on where the song stands. */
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

/* Answers from the fields under the object lock, not the stream lock: the task can hold the latter
   through a blocked push, for instance while the pipeline is paused, and a query would hang with
   it. */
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
            GST_OBJECT_UNLOCK(self);
            if (!have) return FALSE;
            if (format == GST_FORMAT_TIME) {
                gst_query_set_position(query, format, (gint64)frames_to_time(frame));
            } else if (format == GST_FORMAT_DEFAULT) {
                /* In the default format the unit is the frame. */
                gst_query_set_position(query, format, (gint64)frame);
            } else {
                return FALSE;
            }
            return TRUE;
        }
        case GST_QUERY_DURATION: {
            gst_query_parse_duration(query, &format, NULL);
            GST_OBJECT_LOCK(self);
            const gboolean have = self->song != NULL;
            const guint64 end = self->end_frame;
            GST_OBJECT_UNLOCK(self);
            if (!have) return FALSE;
            if (format != GST_FORMAT_TIME && format != GST_FORMAT_DEFAULT) return FALSE;
            if (end == G_MAXUINT64) {
                /* -1 tells the asker that the length is unknown. */
                gst_query_set_duration(query, format, -1);
            } else {
                gst_query_set_duration(
                    query, format,
                    format == GST_FORMAT_TIME ? (gint64)frames_to_time(end) : (gint64)end);
            }
            return TRUE;
        }
        case GST_QUERY_SEEKING: {
            gst_query_parse_seeking(query, &format, NULL, NULL, NULL);
            if (format != GST_FORMAT_TIME) {
                /* A format that cannot be sought in is still an answered query: the reply is "not
                   seekable" and the function returns TRUE. */
                gst_query_set_seeking(query, format, FALSE, -1, -1);
                return TRUE;
            }
            GST_OBJECT_LOCK(self);
            const gboolean have = self->song != NULL;
            const guint64 end = self->end_frame;
            GST_OBJECT_UNLOCK(self);
            /* The range starts at 0 and runs to the end of the passes. An endless song is seekable
               too, with -1 as its open end. */
            gst_query_set_seeking(query, format, have, 0,
                                  !have || end == G_MAXUINT64 ? -1 : (gint64)frames_to_time(end));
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
    /* Returns to the state before the first byte of a file; the properties are kept. Must not run
       while the task or the chain function does, because most of these fields are cleared without
       the stream lock. */
    gst_adapter_clear(self->adapter);
    self->size_checked = FALSE;
    self->failed = FALSE;
    if (self->module) g_bytes_unref(self->module);
    self->module = NULL;
    GST_OBJECT_LOCK(self);
    ornavel_fc_close(self->song);
    self->song = NULL;
    self->song_frame = 0;
    self->end_frame = 0;
    GST_OBJECT_UNLOCK(self);
    self->stop_frame = 0;
    self->channels = 1;
    /* A fresh segment starts at 0 and has no stop, so without a seek the song plays from frame 0
       to the end of its passes. */
    gst_segment_init(&self->segment, GST_FORMAT_TIME);
    self->need_segment = TRUE;
    self->sent_tags = FALSE;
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

/* Stores the value and leaves an open song alone; open_song picks it up the next time it runs. */
static void gst_fc_dec_set_property(GObject* object, guint id, const GValue* value,
                                    GParamSpec* pspec)
{
    GstFcDec* self = GST_FC_DEC(object);
    switch (id) {
        case PROP_STEREO:
            GST_OBJECT_LOCK(self);
            self->stereo = g_value_get_int(value);
            GST_OBJECT_UNLOCK(self);
            break;
        case PROP_LOOPS:
            GST_OBJECT_LOCK(self);
            self->loops = g_value_get_uint(value);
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
    /* No lock is needed: the last reference is gone, so no other thread can be using the element. */
    ornavel_fc_close(self->song);
    if (self->module) g_bytes_unref(self->module);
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
                         "-1: mono; 0 to 100: two channels with the Amiga's panning (voices 0 "
                         "and 3 left, 1 and 2 right) at that separation, as fctool render "
                         "--stereo=PERCENT",
                         -1, 100, DEFAULT_STEREO,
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
    /* Done in the class setup, so the category exists before any instance logs to it. */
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
    /* The format is settled by the module and the stereo property and not negotiated with
       downstream, so caps queries are answered with the caps already set on the pad. */
    gst_pad_use_fixed_caps(self->srcpad);
    gst_element_add_pad(GST_ELEMENT(self), self->srcpad);

    /* GObject does not apply the defaults in the property specs by itself, so they are set here. */
    self->stereo = DEFAULT_STEREO;
    self->loops = DEFAULT_LOOPS;
    self->adapter = gst_adapter_new();
    self->module = NULL;
    self->song = NULL;
    /* Comes last because it clears the adapter and releases module and song, which must be valid
       or NULL by then. */
    reset(self);
}
