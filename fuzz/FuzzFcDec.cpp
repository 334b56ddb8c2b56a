// Fuzz target: the GStreamer element fcdec and the plugin's type finder over
// a file from outside, in one process: appsrc ! fcdec ! appsink, with the
// plugin registered as a static one (no plugin is loaded from disk).
//
// The input is the module file, so that the module corpus seeds this target
// too. How it is played is chosen by a hash of the input: the cuts appsrc
// hands it over in (1 to 4096 bytes), the property stereo (-2, -1, 0, 70,
// 100) and loops (0, 1, 2), an appsink that takes one or two channels or any,
// and after the first buffers up to four seeks: flushing or not, segment
// seeks, in time, frames or bytes, from the start or relative to the end,
// at rate 1, 1.5 or 0.5, each followed by a few buffers.
//
// Besides the sanitizers, the target stops on:
// - a type finder's answer other than ornavel_fc_probe's on the whole file
//   (2: the highest probability, 1: a lower one, 0: none), given the file
//   and its length as typefind over filesrc gives them;
// - an element error for a module that ornavel_fc_open accepts, or no error
//   for one it refuses;
// - a buffer whose size is not a whole number of frames of the negotiated
//   channels, or whose frames do not follow the last one's within a segment
//   (a seek or a new segment starts a new run, marked DISCONT);
// - no error for caps of a number of channels that "stereo" excludes, or a
//   link refused to the caps it allows;
// - a seek from a place to a later one refused (in time, frames or bytes,
//   at rates 1, 1.5 and 0.5), or any wait on the pipeline longer than 10 s.
#include <gst/app/app.h>
#include <gst/gst.h>
#include <ornavel/fc.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

extern "C" gboolean gst_plugin_ornavel_register(void);

namespace {

[[noreturn]] void Fail(const char* what, long long detail)
{
    std::fprintf(stderr, "fuzz_fcdec: %s (%lld)\n", what, detail);
    std::abort();
}

// A stream of choices from the input's hash (splitmix64).
class Choices {
public:
    Choices(const uint8_t* data, size_t size)
    {
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
        state_ = h;
    }
    uint32_t Below(uint32_t n)
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) % n);
    }

private:
    uint64_t state_;
};

// What the sink has seen, checked as it arrives (on the streaming thread).
struct Seen {
    std::mutex mutex;
    std::atomic<uint64_t> buffers{0};
    uint64_t next = 0;  // the frame the next buffer of the run begins with
    bool inRun = false;
    gint channels = 0;
};

GstFlowReturn OnSample(GstAppSink* sink, gpointer data)
{
    Seen* seen = static_cast<Seen*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    gint channels = 0;
    if (!caps || !gst_structure_get_int(gst_caps_get_structure(caps, 0), "channels", &channels) ||
        (channels != 1 && channels != 2))
        Fail("a buffer without one or two channels", channels);
    const gsize size = gst_buffer_get_size(buffer);
    const uint64_t offset = GST_BUFFER_OFFSET(buffer);
    if (size == 0 || size % (gsize(channels) * 2) != 0) Fail("a buffer of part of a frame", size);
    if (GST_BUFFER_OFFSET_END(buffer) - offset != size / (gsize(channels) * 2))
        Fail("offsets that do not count the buffer's frames", offset);
    {
        std::lock_guard<std::mutex> lock(seen->mutex);
        const bool discont = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT);
        if (seen->inRun && !discont && offset != seen->next)
            Fail("a buffer that does not follow the last one", offset);
        if (seen->inRun && channels != seen->channels) Fail("channels changed", channels);
        seen->inRun = true;
        seen->next = GST_BUFFER_OFFSET_END(buffer);
        seen->channels = channels;
    }
    gst_sample_unref(sample);
    seen->buffers.fetch_add(1);
    return GST_FLOW_OK;
}

// Waits until `count` buffers have come, the stream has ended or failed.
// Returns false when it ended or failed.
bool WaitBuffers(GstElement* pipeline, Seen* seen, uint64_t count, bool* failed)
{
    GstBus* bus = gst_element_get_bus(pipeline);
    const gint64 give_up = g_get_monotonic_time() + 10 * G_TIME_SPAN_SECOND;
    bool going = true;
    while (seen->buffers.load() < count) {
        GstMessage* m = gst_bus_timed_pop_filtered(
            bus, GST_MSECOND,
            GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_SEGMENT_DONE));
        if (m) {
            const GstMessageType type = GST_MESSAGE_TYPE(m);
            gst_message_unref(m);
            if (type == GST_MESSAGE_ERROR) *failed = true;
            going = false;
            break;
        }
        if (g_get_monotonic_time() > give_up) Fail("no buffer and no end within 10 s", count);
    }
    gst_object_unref(bus);
    return going;
}

const int StereoChoices[] = {-2, -1, 0, 70, 100};

// The input as the type finder's file.
struct File {
    const uint8_t* data;
    size_t size;
    guint probability;  // of audio/x-future-composer, 0 when not suggested
};

const guint8* PeekFile(gpointer data, gint64 offset, guint size)
{
    const File* f = static_cast<const File*>(data);
    if (offset < 0 || uint64_t(offset) > f->size || size > f->size - uint64_t(offset))
        return nullptr;
    return f->data + offset;
}

void SuggestFile(gpointer data, guint probability, GstCaps* caps)
{
    File* f = static_cast<File*>(data);
    if (!gst_structure_has_name(gst_caps_get_structure(caps, 0), "audio/x-future-composer"))
        Fail("the type finder suggests another type", probability);
    if (f->probability != 0) Fail("the type finder suggests twice", probability);
    f->probability = probability;
}

guint64 FileLength(gpointer data) { return static_cast<const File*>(data)->size; }

GstTypeFindFactory* finder = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // No plugin from disk, no registry file: only GStreamer's core elements
    // and this plugin, registered from the target itself.
    setenv("GST_PLUGIN_SYSTEM_PATH_1_0", "", 1);
    setenv("GST_PLUGIN_PATH_1_0", "", 1);
    setenv("GST_REGISTRY_UPDATE", "no", 1);
    setenv("GST_REGISTRY_1_0", "/dev/null", 1);
    gst_init(nullptr, nullptr);
    if (!gst_plugin_ornavel_register()) Fail("the plugin does not register", 0);
    finder = GST_TYPE_FIND_FACTORY(
        gst_registry_lookup_feature(gst_registry_get(), "audio/x-future-composer"));
    if (!finder) Fail("no type finder", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Choices choose(data, size);

    // The type finder against the probe of the whole file, seeing the file
    // as typefind sees a file from filesrc: any part of it, and its length.
    const int probe = ornavel_fc_probe(data, size, size);
    File file = {data, size, 0};
    GstTypeFind find = {};
    find.peek = PeekFile;
    find.suggest = SuggestFile;
    find.get_length = FileLength;
    find.data = &file;
    gst_type_find_factory_call_function(finder, &find);
    const int claimed = file.probability == 0                       ? 0
                        : file.probability == GST_TYPE_FIND_MAXIMUM ? 2
                                                                    : 1;
    if (claimed != probe) Fail("the type finder differs from the probe", probe * 10 + claimed);

    char why[256];
    ornavel_fc* song = ornavel_fc_open(data, size, why, sizeof why);
    const bool accepted = song != nullptr;
    ornavel_fc_close(song);

    // appsrc ! fcdec ! appsink
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = GST_ELEMENT(g_object_new(GST_TYPE_APP_SRC, nullptr));
    GstElement* dec = gst_element_factory_make("fcdec", nullptr);
    GstElement* sink = GST_ELEMENT(g_object_new(GST_TYPE_APP_SINK, nullptr));
    if (!dec) Fail("no fcdec", 0);
    const int stereo = StereoChoices[choose.Below(5)];
    const unsigned loops = choose.Below(3);
    g_object_set(dec, "stereo", stereo, "loops", loops, nullptr);
    g_object_set(src, "size", gint64(size), "format", GST_FORMAT_BYTES, nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, dec, sink, nullptr);
    // What appsink takes: anything, or one or two channels only.
    const uint32_t filter = choose.Below(3);  // 0: anything, 1: one channel, 2: two
    if (filter != 0) {
        GstCaps* caps =
            gst_caps_new_simple("audio/x-raw", "channels", G_TYPE_INT, int(filter), nullptr);
        g_object_set(sink, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    const bool linked = gst_element_link_many(src, dec, sink, nullptr);
    // Caps the property excludes: the element says so (when the link is
    // made at all) for a module it plays.
    const bool excluded = (filter == 1 && stereo >= 0) || (filter == 2 && stereo == -1);
    if (!linked && !excluded) Fail("a link refused", stereo * 10 + int(filter));
    if (!linked) {
        gst_object_unref(pipeline);
        return 0;
    }
    Seen seen;
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_sample = OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &seen, nullptr);

    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // The file in cuts of 1 to 4096 bytes, then its end.
    const size_t cut = 1 + choose.Below(4096);
    for (size_t at = 0; at < size; at += cut) {
        const size_t n = size - at < cut ? size - at : cut;
        gst_app_src_push_buffer(GST_APP_SRC(src), gst_buffer_new_memdup(data + at, n));
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));

    bool failed = false;
    bool going = WaitBuffers(pipeline, &seen, 2, &failed);
    const bool refused = !accepted || excluded;
    if (failed != refused) Fail(refused ? "no error for a refused module" : "an error", failed);

    const int seeks = going ? int(choose.Below(5)) : 0;
    for (int i = 0; i < seeks && !failed; ++i) {
        const GstFormat formats[] = {GST_FORMAT_TIME, GST_FORMAT_DEFAULT, GST_FORMAT_BYTES};
        const GstFormat format = formats[choose.Below(3)];
        const double rates[] = {1.0, 1.5, 0.5};
        const double rate = rates[choose.Below(3)];
        int flags = GST_SEEK_FLAG_ACCURATE;
        if (choose.Below(2)) flags |= GST_SEEK_FLAG_FLUSH;
        if (choose.Below(2)) flags |= GST_SEEK_FLAG_SEGMENT;
        // Up to about 10 minutes in, or back from the end.
        const gint64 scale = format == GST_FORMAT_TIME      ? gint64(GST_MSECOND)
                             : format == GST_FORMAT_DEFAULT ? 44
                                                            : 176;
        const gint64 at = gint64(choose.Below(600000)) * scale;
        const bool fromEnd = loops > 0 && choose.Below(4) == 0;
        const GstSeekType startType = fromEnd ? GST_SEEK_TYPE_END : GST_SEEK_TYPE_SET;
        const GstSeekType stopType = choose.Below(2) ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE;
        const gint64 stop =
            stopType == GST_SEEK_TYPE_SET ? at + gint64(choose.Below(4000)) * scale : -1;
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            seen.inRun = false;  // the next buffer may begin anywhere
        }
        const uint64_t before = seen.buffers.load();
        // The element's task runs on; the seek waits for the buffer it pushes.
        const gboolean taken = gst_element_seek(pipeline, rate, format, GstSeekFlags(flags),
                                                startType, fromEnd ? -at : at, stopType, stop);
        // A seek from a place to a later one is always taken (others can
        // be refused: a start past the stop kept from the last seek, ...).
        if (!taken && !fromEnd && stopType == GST_SEEK_TYPE_SET) Fail("a seek refused", format);
        if (!WaitBuffers(pipeline, &seen, before + 2, &failed)) break;
    }
    if (failed && accepted) Fail("an error while playing", seeks);

    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return 0;
}
