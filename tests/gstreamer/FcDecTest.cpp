// The element fcdec through GStreamer's API, on songs whose length and
// sound are worked out by hand: caps, duration and the end of the stream
// for each number of passes, seeks to the first frame at or after the time
// (ceil(t x 44100 / 1 s)), position queries, a segment's stop, the
// container-format tag and the error for a refused module.
#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/SongFixtures.h"

using songfixtures::ConstantVoices;
using songfixtures::ExpectNotes;
using songfixtures::TwoEntries;
using testmodule::Bytes;

namespace {

// One tick is 882 / 44100 s = 20 ms, so tick counts turn into whole milliseconds: 256 ticks are
// 5120 ms.
enum : uint64_t { FramesPerTick = 882, BufferFrames = 4410 };

std::string TempDir()
{
    const char* dir = std::getenv("TEST_TMPDIR");
    return dir ? dir : "/tmp";
}

std::string WriteFile(const std::string& name, const Bytes& bytes)
{
    const std::string path = TempDir() + "/" + std::to_string(getpid()) + "-" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before filesrc opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Fails the test with the error message `m` carries, and drops the message.
void AddErrorFailure(GstMessage* m)
{
    GError* error = nullptr;
    gst_message_parse_error(m, &error, nullptr);
    ADD_FAILURE() << "error from " << GST_OBJECT_NAME(GST_MESSAGE_SRC(m)) << ": " << error->message;
    g_error_free(error);
    gst_message_unref(m);
}

GstClockTime FrameTime(uint64_t frame)
{
    // Rounds down, with an intermediate product wide enough not to overflow. Frame 1 is at 22675
    // ns, not 22675.7, and a seek to 22675 still finds frame 1 because seeks round up.
    return gst_util_uint64_scale_int(frame, GST_SECOND, 44100);
}

// What appsink received, buffer by buffer, with the segment each came in.
struct Received {
    GstSegment segment;
    GstClockTime pts, duration;
    uint64_t offset;
    bool discont;
    std::vector<int16_t> samples;
};

// Takes every buffer on the streaming thread as it arrives, so that the test
// thread can wait on the bus.
class Recorder {
public:
    explicit Recorder(GstElement* sink, bool keepSamples = true) : keepSamples_(keepSamples)
    {
        GstAppSinkCallbacks callbacks = {};
        callbacks.new_sample = [](GstAppSink* s, gpointer self) {
            static_cast<Recorder*>(self)->Take(s);
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    }

    // Waits until `count` buffers have come; false after 10 s.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return received_.size() >= count; });
    }

    std::vector<Received> Taken()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    void Take(GstAppSink* sink)
    {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        Received r;
        gst_segment_copy_into(gst_sample_get_segment(sample), &r.segment);
        r.pts = GST_BUFFER_PTS(buffer);
        r.duration = GST_BUFFER_DURATION(buffer);
        r.offset = GST_BUFFER_OFFSET(buffer);
        r.discont = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        if (keepSamples_) {
            r.samples.resize(map.size / 2);
            for (size_t i = 0; i < r.samples.size(); ++i)
                r.samples[i] = int16_t(map.data[2 * i] | map.data[2 * i + 1] << 8);
        }
        gst_buffer_unmap(buffer, &map);
        gst_sample_unref(sample);
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(std::move(r));
        arrived_.notify_all();
    }

    const bool keepSamples_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Received> received_;
};

class FcDec : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The build's plugin, and a registry of this process's own.
        setenv("GST_PLUGIN_PATH", ORNAVEL_GST_PLUGIN_DIR, 1);
        static const std::string registry =
            TempDir() + "/gst-registry-" + std::to_string(getpid()) + ".bin";
        setenv("GST_REGISTRY", registry.c_str(), 1);
        // Once for the process, however often the suite is set up.
        static bool started = false;
        if (started) return;
        started = true;
        gst_init(nullptr, nullptr);
        // GStreamer is taken down at the end, so that the leaks tracer (the
        // run under GST_TRACERS=leaks) reports what is still alive.
        std::atexit([] {
            gst_deinit();
            std::remove(registry.c_str());
        });
    }

    // Also covers a test that an ASSERT ended early. After a Stop of the test's own, this second
    // one returns at once.
    void TearDown() override { Stop(); }

    // filesrc ! fcdec PROPS ! appsink, brought to `state`.
    void Start(const std::string& path, const std::string& props, GstState state = GST_STATE_PAUSED)
    {
        GError* error = nullptr;
        const std::string description = "filesrc location=\"" + path + "\" ! fcdec name=dec " +
                                        props + " ! appsink name=sink sync=false max-buffers=4";
        pipeline = gst_parse_launch(description.c_str(), &error);
        ASSERT_NE(nullptr, pipeline) << (error ? error->message : "");
        dec = gst_bin_get_by_name(GST_BIN(pipeline), "dec");
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        SetState(state);
    }

    // Brings the pipeline to `state`, which it must reach within 10 s.
    void SetState(GstState state)
    {
        gst_element_set_state(pipeline, state);
        ASSERT_EQ(GST_STATE_CHANGE_SUCCESS,
                  gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND));
    }

    // Stops the pipeline, which must have posted no error.
    void Stop()
    {
        if (!pipeline) return;
        GstBus* bus = gst_element_get_bus(pipeline);
        if (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) AddErrorFailure(m);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        recorder.reset();
        gst_object_unref(dec);
        gst_object_unref(sink);
        gst_object_unref(pipeline);
        pipeline = dec = sink = nullptr;
    }

    // The samples of one GstSample, with its first frame and channels.
    static std::vector<int16_t> Samples(GstSample* sample, uint64_t* offset = nullptr)
    {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (offset) *offset = GST_BUFFER_OFFSET(buffer);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        // Two bytes a sample; in stereo both channels count, left and right in turn. The samples
        // are copied, so they stay usable after the unmap and after the GstSample is released.
        std::vector<int16_t> s(map.size / 2);
        // The low byte comes first whatever the machine: 0xE5, 0x03 gives 0x03E5 = 997. The cast
        // brings back the sign, 0xFFFF becoming -1.
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = int16_t(map.data[2 * i] | map.data[2 * i + 1] << 8);
        gst_buffer_unmap(buffer, &map);
        return s;
    }

    // Everything up to the end of the stream (at most `limit` samples).
    std::vector<int16_t> PullAll(size_t limit = SIZE_MAX)
    {
        std::vector<int16_t> all;
        // The limit is tested before a pull and buffers are added whole, so the result can run
        // past it.
        while (all.size() < limit) {
            GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
            // Null means the end of the stream or ten seconds without a buffer;
            // gst_app_sink_is_eos tells which.
            if (!sample) break;
            const std::vector<int16_t> s = Samples(sample);
            all.insert(all.end(), s.begin(), s.end());
            gst_sample_unref(sample);
        }
        return all;
    }

    void Seek(GstClockTime at, GstClockTime stop = GST_CLOCK_TIME_NONE)
    {
        // The flush discards what is queued, so the next pull comes from the new position. Without
        // a stop the old stop setting is left alone.
        ASSERT_TRUE(gst_element_seek(
            pipeline, 1.0, GST_FORMAT_TIME,
            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
            gint64(at), stop == GST_CLOCK_TIME_NONE ? GST_SEEK_TYPE_NONE : GST_SEEK_TYPE_SET,
            stop == GST_CLOCK_TIME_NONE ? -1 : gint64(stop)));
        // A flushing seek makes the sink wait for a first buffer again, so the state has to settle
        // before anything is pulled.
        ASSERT_EQ(GST_STATE_CHANGE_SUCCESS,
                  gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND));
    }

    // TwoEntries played once through (256 ticks, mono) into `whole`, then
    // the pipeline started again on it, paused.
    void TwoEntriesWholeThenPaused(std::vector<int16_t>* whole)
    {
        const std::string path = WriteFile("two.fc", TwoEntries().Build());
        Start(path, "stereo=-1", GST_STATE_PLAYING);
        *whole = PullAll();
        ASSERT_EQ(256 * FramesPerTick, whole->size());
        Stop();
        Start(path, "stereo=-1");
    }

    // Takes what the sink receives from now on, up to Stop.
    Recorder& Record(bool keepSamples = true)
    {
        recorder = std::make_unique<Recorder>(sink, keepSamples);
        return *recorder;
    }

    GstElement* pipeline = nullptr;
    GstElement* dec = nullptr;
    GstElement* sink = nullptr;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(FcDec, CapsDurationAndEndFollowTheSettings)
{
    // TwoEntries: pass 1 is 256 ticks, each later pass 320.
    const std::string path = WriteFile("two.fc", TwoEntries().Build());
    const struct {
        const char* props;
        int channels;
        uint64_t ticks;
    } cases[] = {
        {"stereo=-1", 1, 256},
        {"", 2, 256},  // stereo=-2: two channels to a downstream that takes any
        {"loops=2 stereo=-1", 1, 576},
        {"loops=3 stereo=100", 2, 896},
        {"stereo=0", 2, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.props);
        Start(path, c.props);
        gint64 duration = 0;
        ASSERT_TRUE(gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration));
        EXPECT_EQ(gint64(c.ticks * FramesPerTick * GST_SECOND / 44100), duration);
        ASSERT_TRUE(gst_element_query_duration(dec, GST_FORMAT_DEFAULT, &duration));
        EXPECT_EQ(gint64(c.ticks * FramesPerTick), duration);
        GstSample* preroll = gst_app_sink_pull_preroll(GST_APP_SINK(sink));
        ASSERT_NE(nullptr, preroll);
        const GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(preroll), 0);
        EXPECT_STREQ("audio/x-raw", gst_structure_get_name(caps));
        EXPECT_STREQ("S16LE", gst_structure_get_string(caps, "format"));
        int rate = 0, channels = 0;
        gst_structure_get_int(caps, "rate", &rate);
        gst_structure_get_int(caps, "channels", &channels);
        EXPECT_EQ(44100, rate);
        EXPECT_EQ(c.channels, channels);
        guint64 mask = 0;
        EXPECT_EQ(c.channels == 2,
                  bool(gst_structure_get(caps, "channel-mask", GST_TYPE_BITMASK, &mask, nullptr)));
        if (c.channels == 2) {
            EXPECT_EQ(0x3u, mask);
        }
        gst_sample_unref(preroll);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        const std::vector<int16_t> all = PullAll();
        EXPECT_EQ(c.ticks * FramesPerTick * uint64_t(c.channels), all.size());
        EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
        if (c.channels == 1) {
            std::vector<std::pair<size_t, int>> notes = {{0, 1024}, {96 * FramesPerTick, 512}};
            if (c.ticks > 256) {
                notes.push_back({256 * FramesPerTick, 1024});
                notes.push_back({(256 + 160) * FramesPerTick, 512});
            }
            ExpectNotes(all, notes);
        }
        Stop();
    }
}

TEST_F(FcDec, EndlessWithoutLoops)
{
    Start(WriteFile("constant.fc", ConstantVoices(1).Build()), "loops=0 stereo=-1",
          GST_STATE_PLAYING);
    gint64 duration = 0;
    EXPECT_FALSE(gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration >= 0);
    // Ten passes of 96 ticks and more, all of them 997.
    const std::vector<int16_t> all = PullAll(10 * 96 * FramesPerTick + 5);
    ASSERT_GE(all.size(), 10 * 96 * FramesPerTick);
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(997, all[i]) << i;
    EXPECT_FALSE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
}

TEST_F(FcDec, SeeksToTheFirstFrameAtOrAfterTheTime)
{
    std::vector<int16_t> whole;
    ASSERT_NO_FATAL_FAILURE(TwoEntriesWholeThenPaused(&whole));
    const struct {
        GstClockTime at;
        uint64_t frame;  // ceil(at x 44100 / 1 s)
    } cases[] = {
        {0, 0},
        {1, 1},      // 0.0000441
        {22675, 1},  // 0.99996...
        {22676, 2},  // 1.0000116
        {GST_SECOND, 44100},
        {5 * GST_SECOND + 1, 220501},
        {GST_SECOND / 2, 22050},               // back again
        {1920 * GST_MSECOND, 84672},           // entry 1's note: 96 ticks of 882
        {1920 * GST_MSECOND - 22675, 84672},   // 84671.000005...
        {5120 * GST_MSECOND - 22676, 225791},  // the last frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        Seek(c.at);
        GstSample* preroll = gst_app_sink_pull_preroll(GST_APP_SINK(sink));
        ASSERT_NE(nullptr, preroll);
        uint64_t offset = 0;
        const std::vector<int16_t> s = Samples(preroll, &offset);
        EXPECT_EQ(c.frame, offset);
        EXPECT_EQ(FrameTime(c.frame), GST_BUFFER_PTS(gst_sample_get_buffer(preroll)));
        // The first buffer after a seek is marked as a break in the stream.
        EXPECT_TRUE(
            GST_BUFFER_FLAG_IS_SET(gst_sample_get_buffer(preroll), GST_BUFFER_FLAG_DISCONT));
        gst_sample_unref(preroll);
        ASSERT_FALSE(s.empty());
        ASSERT_LE(c.frame + s.size(), whole.size());
        EXPECT_TRUE(std::equal(s.begin(), s.end(), whole.begin() + ptrdiff_t(c.frame)));
        if (c.frame == 84672) {
            for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(i < 682 ? 512 : 0, s[i]) << i;
        }
        // Paused on its first buffer, the element has made that one only.
        gint64 position = -1;
        ASSERT_TRUE(gst_element_query_position(dec, GST_FORMAT_TIME, &position));
        EXPECT_EQ(gint64(FrameTime(c.frame + s.size())), position);
    }
    // Past the end: nothing but the end of the stream.
    Seek(6 * GST_SECOND);
    EXPECT_EQ(nullptr, gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), GST_SECOND));
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
}

TEST_F(FcDec, SeeksWhilePlayingAndStopsWhereTheSegmentEnds)
{
    Start(WriteFile("two.fc", TwoEntries().Build()), "loops=2 stereo=-1", GST_STATE_PLAYING);
    GstSample* first = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    ASSERT_NE(nullptr, first);
    gst_sample_unref(first);
    // Entry 0 of the second pass, 256 ticks in, to the middle of entry 1's.
    Seek(5120 * GST_MSECOND, 8320 * GST_MSECOND);
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    ASSERT_NE(nullptr, sample);
    uint64_t offset = 0;
    std::vector<int16_t> all = Samples(sample, &offset);
    gst_sample_unref(sample);
    EXPECT_EQ(256 * FramesPerTick, offset);
    const std::vector<int16_t> rest = PullAll();
    all.insert(all.end(), rest.begin(), rest.end());
    // 8.32 s is tick 416 = 256 + 160: the start of entry 1's note.
    EXPECT_EQ(160 * FramesPerTick, all.size());
    ExpectNotes(all, {{0, 1024}});
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
}

TEST_F(FcDec, TagsTheContainerFormat)
{
    Start(WriteFile("constant.fc", ConstantVoices(1).Build()), "", GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    std::string format;
    // There may be several tag messages, so each is searched until one has the format; the loop
    // gives up after 5 s without another.
    while (GstMessage* m = gst_bus_timed_pop_filtered(bus, 5 * GST_SECOND, GST_MESSAGE_TAG)) {
        GstTagList* tags = nullptr;
        gst_message_parse_tag(m, &tags);
        gchar* value = nullptr;
        if (gst_tag_list_get_string(tags, GST_TAG_CONTAINER_FORMAT, &value)) format = value;
        g_free(value);
        gst_tag_list_unref(tags);
        gst_message_unref(m);
        if (!format.empty()) break;
    }
    gst_object_unref(bus);
    EXPECT_EQ("Future Composer 1.3/1.4", format);
}

TEST_F(FcDec, RefusesABadModuleWithTheLoadersReason)
{
    Bytes cut = TwoEntries().Build();
    cut.resize(120);  // the header places blocks past the end
    Bytes text = {'h', 'e', 'l', 'l', 'o'};
    const struct {
        const char* name;
        Bytes data;
        const char* reason;
        bool whole;  // the reason is the whole message, not a part of it
    } cases[] = {
        {"text.fc", text, "not a Future Composer module (magic \"hell\", not \"SMOD\" or \"FC14\")",
         true},
        {"short.fc", Bytes(3, 'S'), "3 bytes, too short for a module", true},
        // A cut module: the loader names the block that does not fit.
        {"cut.fc", cut, "120-byte module", false},
    };
    for (const auto& c : cases) {
        const std::string path = WriteFile(c.name, c.data);
        const std::string description =
            "filesrc location=\"" + path + "\" ! fcdec name=dec ! fakesink";
        // Start is not used, as it demands a successful state change and Stop would count the
        // error as a failure. The fixture's pipeline stays null and this one is released at the
        // end of the loop.
        GstElement* p = gst_parse_launch(description.c_str(), nullptr);
        ASSERT_NE(nullptr, p);
        gst_element_set_state(p, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(p);
        // The failure may come from the streaming thread after gst_element_set_state has returned,
        // so the test waits for the message.
        GstMessage* m = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GST_MESSAGE_ERROR);
        ASSERT_NE(nullptr, m) << c.name;
        GError* error = nullptr;
        gst_message_parse_error(m, &error, nullptr);
        if (c.whole)
            EXPECT_STREQ(c.reason, error->message);
        else
            EXPECT_NE(nullptr, std::strstr(error->message, c.reason)) << error->message;
        EXPECT_TRUE(g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE)) << c.name;
        EXPECT_STREQ("dec", GST_OBJECT_NAME(GST_MESSAGE_SRC(m))) << c.name;
        g_error_free(error);
        gst_message_unref(m);
        gst_object_unref(bus);
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(p);
    }
}

GstClockTime RunningTime(const Received& r, GstClockTime t)
{
    return gst_segment_to_running_time(&r.segment, GST_FORMAT_TIME, t);
}

// The next message of `type` on the pipeline's bus; fails (no hang) after
// 10 s or on an error.
GstMessage* WaitMessage(GstElement* pipeline, GstMessageType type)
{
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* m =
        gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(type | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    if (m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
        AddErrorFailure(m);
        return nullptr;
    }
    if (!m) ADD_FAILURE() << "no " << gst_message_type_get_name(type) << " within 10 s";
    return m;
}

TEST_F(FcDec, SegmentSeeksLoopWithTheRunningTimeGoingOn)
{
    // A flushing segment seek of 0..2 s, then at each SEGMENT_DONE a
    // non-flushing one of 0..2 s: each new segment's base is 2 s more than
    // the last one's (the running time the last one ended at), as the
    // parsers give it, and each plays frames 0..88199 again.
    std::vector<int16_t> whole;
    ASSERT_NO_FATAL_FAILURE(TwoEntriesWholeThenPaused(&whole));
    Recorder& recorder = Record();
    const GstSeekFlags segment = GST_SEEK_FLAG_SEGMENT;
    ASSERT_TRUE(gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME,
                                 GstSeekFlags(GST_SEEK_FLAG_FLUSH | segment), GST_SEEK_TYPE_SET, 0,
                                 GST_SEEK_TYPE_SET, gint64(2 * GST_SECOND)));
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    enum { Passes = 4 };
    for (int pass = 0; pass < Passes; ++pass) {
        SCOPED_TRACE(pass);
        GstMessage* done = WaitMessage(pipeline, GST_MESSAGE_SEGMENT_DONE);
        ASSERT_NE(nullptr, done);
        GstFormat format;
        gint64 position = -1;
        gst_message_parse_segment_done(done, &format, &position);
        gst_message_unref(done);
        EXPECT_EQ(GST_FORMAT_TIME, format);
        EXPECT_EQ(gint64(2 * GST_SECOND), position);
        if (pass + 1 < Passes) {
            ASSERT_TRUE(gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME, segment, GST_SEEK_TYPE_SET,
                                         0, GST_SEEK_TYPE_SET, gint64(2 * GST_SECOND)));
        }
    }
    // The preroll of the first seek's segment and every pass after it.
    std::vector<std::vector<Received>> passes;
    for (const Received& r : recorder.Taken()) {
        if (passes.empty() || r.segment.base != passes.back().front().segment.base)
            passes.push_back({});
        passes.back().push_back(r);
    }
    ASSERT_EQ(size_t(Passes), passes.size());
    for (size_t p = 0; p < passes.size(); ++p) {
        SCOPED_TRACE(p);
        const std::vector<Received>& pass = passes[p];
        EXPECT_EQ(p * 2 * GST_SECOND, pass.front().segment.base);
        EXPECT_EQ(0u, pass.front().segment.start);
        EXPECT_EQ(gint64(2 * GST_SECOND), gint64(pass.front().segment.stop));
        EXPECT_TRUE(pass.front().discont);
        std::vector<int16_t> samples;
        uint64_t next = 0;
        for (const Received& r : pass) {
            EXPECT_EQ(next, r.offset);
            EXPECT_EQ(r.offset > 0 ? false : true, r.discont) << r.offset;
            next = r.offset + r.samples.size();
            samples.insert(samples.end(), r.samples.begin(), r.samples.end());
        }
        ASSERT_EQ(88200u, samples.size());
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), whole.begin()));
        // Seamless: the pass begins at the running time the last one ended at.
        EXPECT_EQ(p * 2 * GST_SECOND, RunningTime(pass.front(), pass.front().pts));
        const Received& last = pass.back();
        EXPECT_EQ((p + 1) * 2 * GST_SECOND, RunningTime(last, last.pts + last.duration));
    }
}

TEST_F(FcDec, NonFlushingSeekWhilePlayingKeepsTheRunningTime)
{
    Start(WriteFile("constant.fc", ConstantVoices(1).Build()), "loops=0 stereo=-1");
    Recorder& recorder = Record(false);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    ASSERT_TRUE(recorder.WaitFor(10));
    // 1 s is frame 44100 exactly: its buffer starts at the seek's time.
    ASSERT_TRUE(gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_ACCURATE,
                                 GST_SEEK_TYPE_SET, gint64(GST_SECOND), GST_SEEK_TYPE_NONE, -1));
    const size_t before = recorder.Taken().size();
    ASSERT_TRUE(recorder.WaitFor(before + 3));
    const std::vector<Received> all = recorder.Taken();
    size_t first = 0;  // the first buffer of the seek's segment
    for (size_t i = 1; i < all.size() && first == 0; ++i)
        if (all[i].segment.start != all[0].segment.start) first = i;
    ASSERT_GT(first, 0u);
    const Received& last = all[first - 1];
    const GstClockTime reached = RunningTime(last, last.pts + last.duration);
    EXPECT_EQ(44100u, all[first].offset);
    EXPECT_TRUE(all[first].discont);
    EXPECT_EQ(reached, all[first].segment.base);
    EXPECT_EQ(reached, RunningTime(all[first], all[first].pts));
    EXPECT_GT(reached, 0u);
    // And on from there without a break in the running time.
    for (size_t i = first + 1; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].discont);
        EXPECT_EQ(RunningTime(all[i - 1], all[i - 1].pts + all[i - 1].duration),
                  RunningTime(all[i], all[i].pts));
    }
}

TEST_F(FcDec, NonFlushingSeekInPausedIsTakenWhenPlaying)
{
    // Paused, the sink holds its first buffer and the element waits to push
    // the next: the seek does not wait for it (which would be for ever), it
    // is taken before the first buffer pushed after it, in PLAYING.
    Start(WriteFile("constant.fc", ConstantVoices(1).Build()), "loops=0 stereo=-1");
    Recorder& recorder = Record(false);
    ASSERT_TRUE(gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_ACCURATE,
                                 GST_SEEK_TYPE_SET, gint64(GST_SECOND), GST_SEEK_TYPE_NONE, -1));
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    ASSERT_TRUE(recorder.WaitFor(6));
    const std::vector<Received> all = recorder.Taken();
    size_t first = 0;
    for (size_t i = 1; i < all.size() && first == 0; ++i)
        if (all[i].discont) first = i;
    ASSERT_GT(first, 0u);
    EXPECT_EQ(44100u, all[first].offset);
    EXPECT_EQ(GST_SECOND, all[first].segment.start);
    const Received& last = all[first - 1];
    EXPECT_EQ(RunningTime(last, last.pts + last.duration), RunningTime(all[first], all[first].pts));
    for (size_t i = 1; i < first; ++i) EXPECT_EQ(all[i - 1].offset + BufferFrames, all[i].offset);
}

TEST_F(FcDec, SeeksRelativeToTheEnd)
{
    // 5.12 s - 2 s = 3.12 s: frame 137592 (3.12 x 44100), up to the end,
    // 225792.
    Start(WriteFile("two.fc", TwoEntries().Build()), "stereo=-1");
    ASSERT_TRUE(gst_element_seek(
        pipeline, 1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        GST_SEEK_TYPE_END, -gint64(2 * GST_SECOND), GST_SEEK_TYPE_NONE, -1));
    ASSERT_EQ(GST_STATE_CHANGE_SUCCESS,
              gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND));
    GstSample* preroll = gst_app_sink_pull_preroll(GST_APP_SINK(sink));
    ASSERT_NE(nullptr, preroll);
    uint64_t offset = 0;
    Samples(preroll, &offset);
    EXPECT_EQ(137592u, offset);
    const GstSegment* segment = gst_sample_get_segment(preroll);
    EXPECT_EQ(gint64(5120 * GST_MSECOND), gint64(segment->duration));
    EXPECT_EQ(3120 * GST_MSECOND, segment->start);
    gst_sample_unref(preroll);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    EXPECT_EQ(225792u - 137592u, PullAll().size());
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
}

TEST_F(FcDec, SeeksAtOtherRatesKeepTheSamples)
{
    const std::string path = WriteFile("two.fc", TwoEntries().Build());
    for (const double rate : {1.5, 0.5}) {
        SCOPED_TRACE(rate);
        Start(path, "stereo=-1");
        ASSERT_TRUE(gst_element_seek(pipeline, rate, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH,
                                     GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_NONE, -1));
        ASSERT_EQ(GST_STATE_CHANGE_SUCCESS,
                  gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND));
        GstSample* preroll = gst_app_sink_pull_preroll(GST_APP_SINK(sink));
        ASSERT_NE(nullptr, preroll);
        EXPECT_EQ(rate, gst_sample_get_segment(preroll)->rate);
        EXPECT_EQ(1.0, gst_sample_get_segment(preroll)->applied_rate);
        gst_sample_unref(preroll);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        const std::vector<int16_t> all = PullAll();
        ASSERT_EQ(256 * FramesPerTick, all.size());
        ExpectNotes(all, {{0, 1024}, {96 * FramesPerTick, 512}});
        Stop();
    }
    // Backwards is not played.
    Start(path, "stereo=-1");
    EXPECT_FALSE(gst_element_seek(pipeline, -1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH,
                                  GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_NONE, -1));
}

TEST_F(FcDec, SeeksInFramesAndBytes)
{
    // Two channels at separation 100: four bytes a frame.
    const std::string path = WriteFile("two.fc", TwoEntries().Build());
    const struct {
        GstFormat format;
        gint64 at;
        uint64_t frame;
    } cases[] = {
        {GST_FORMAT_DEFAULT, 84672, 84672},
        {GST_FORMAT_DEFAULT, 1, 1},
        {GST_FORMAT_BYTES, 4 * 1000, 1000},
        {GST_FORMAT_BYTES, 4 * 1000 + 3, 1000},  // within frame 1000
        {GST_FORMAT_DEFAULT, 0, 0},
    };
    Start(path, "stereo=100");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        ASSERT_TRUE(gst_element_seek(pipeline, 1.0, c.format, GST_SEEK_FLAG_FLUSH,
                                     GST_SEEK_TYPE_SET, c.at, GST_SEEK_TYPE_NONE, -1));
        ASSERT_EQ(GST_STATE_CHANGE_SUCCESS,
                  gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND));
        GstSample* preroll = gst_app_sink_pull_preroll(GST_APP_SINK(sink));
        ASSERT_NE(nullptr, preroll);
        uint64_t offset = 0;
        Samples(preroll, &offset);
        EXPECT_EQ(c.frame, offset);
        gst_sample_unref(preroll);
    }
    // A stop in frames: 1000 frames from frame 100.
    ASSERT_TRUE(gst_element_seek(pipeline, 1.0, GST_FORMAT_DEFAULT, GST_SEEK_FLAG_FLUSH,
                                 GST_SEEK_TYPE_SET, 100, GST_SEEK_TYPE_SET, 1100));
    ASSERT_EQ(GST_STATE_CHANGE_SUCCESS,
              gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND));
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    EXPECT_EQ(2 * 1000u, PullAll().size());
}

TEST_F(FcDec, ConvertsBetweenTimeFramesAndBytes)
{
    const struct {
        const char* props;
        GstFormat from;
        gint64 value;
        GstFormat to;
        gint64 result;
    } cases[] = {
        {"stereo=100", GST_FORMAT_TIME, gint64(GST_SECOND), GST_FORMAT_DEFAULT, 44100},
        {"stereo=100", GST_FORMAT_TIME, 1, GST_FORMAT_DEFAULT, 1},  // the first frame at or after
        {"stereo=100", GST_FORMAT_TIME, 22676, GST_FORMAT_DEFAULT, 2},
        {"stereo=100", GST_FORMAT_TIME, gint64(GST_SECOND), GST_FORMAT_BYTES, 176400},
        {"stereo=100", GST_FORMAT_DEFAULT, 441, GST_FORMAT_TIME, gint64(10 * GST_MSECOND)},
        {"stereo=100", GST_FORMAT_DEFAULT, 1, GST_FORMAT_TIME, 22675},  // 22675.7 ns
        {"stereo=100", GST_FORMAT_DEFAULT, 3, GST_FORMAT_BYTES, 12},
        {"stereo=100", GST_FORMAT_BYTES, 176400, GST_FORMAT_TIME, gint64(GST_SECOND)},
        {"stereo=100", GST_FORMAT_BYTES, 7, GST_FORMAT_DEFAULT, 1},
        {"stereo=-1", GST_FORMAT_DEFAULT, 3, GST_FORMAT_BYTES, 6},
        {"stereo=-1", GST_FORMAT_BYTES, 88200, GST_FORMAT_TIME, gint64(GST_SECOND)},
        {"stereo=-1", GST_FORMAT_TIME, gint64(GST_SECOND), GST_FORMAT_TIME, gint64(GST_SECOND)},
    };
    const std::string path = WriteFile("two.fc", TwoEntries().Build());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.props) + " " + gst_format_get_name(c.from) + " " +
                     std::to_string(c.value) + " to " + gst_format_get_name(c.to));
        Start(path, c.props);
        gint64 result = -2;
        ASSERT_TRUE(gst_element_query_convert(dec, c.from, c.value, c.to, &result));
        EXPECT_EQ(c.result, result);
        Stop();
    }
}

TEST_F(FcDec, DurationAndPositionInBytes)
{
    // 256 ticks of 882 frames, two bytes each in mono.
    Start(WriteFile("two.fc", TwoEntries().Build()), "stereo=-1");
    gint64 duration = 0;
    ASSERT_TRUE(gst_element_query_duration(dec, GST_FORMAT_BYTES, &duration));
    EXPECT_EQ(gint64(2 * 256 * FramesPerTick), duration);
    // Paused on its first buffer of 4410 frames.
    gint64 position = 0;
    ASSERT_TRUE(gst_element_query_position(dec, GST_FORMAT_BYTES, &position));
    EXPECT_EQ(gint64(2 * BufferFrames), position);
    GstQuery* seeking = gst_query_new_seeking(GST_FORMAT_DEFAULT);
    ASSERT_TRUE(gst_element_query(dec, seeking));
    gboolean seekable = FALSE;
    gint64 first = -1, last = -1;
    gst_query_parse_seeking(seeking, nullptr, &seekable, &first, &last);
    gst_query_unref(seeking);
    EXPECT_TRUE(seekable);
    EXPECT_EQ(0, first);
    EXPECT_EQ(gint64(256 * FramesPerTick), last);
}

// Collects the warnings GLib logs while it lives.
class Warnings {
public:
    Warnings() { g_log_set_default_handler(&Warnings::Handle, this); }
    ~Warnings() { g_log_set_default_handler(g_log_default_handler, nullptr); }
    std::vector<std::string> texts;

private:
    static void Handle(const gchar*, GLogLevelFlags level, const gchar* message, gpointer self)
    {
        if (level & G_LOG_LEVEL_WARNING) static_cast<Warnings*>(self)->texts.push_back(message);
    }
};

TEST_F(FcDec, PropertiesAreRefusedOutsideNullAndReady)
{
    Start(WriteFile("two.fc", TwoEntries().Build()), "stereo=-1 loops=2");
    // Refused while paused or playing; in READY they are taken.
    const struct {
        GstState state;
        gint stereo;
        guint loops;
        bool refused;  // with a warning naming each
    } cases[] = {
        {GST_STATE_PAUSED, -1, 2, true},
        {GST_STATE_PLAYING, -1, 2, true},
        {GST_STATE_READY, 50, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gst_element_state_get_name(c.state));
        ASSERT_NO_FATAL_FAILURE(SetState(c.state));
        Warnings warnings;
        g_object_set(dec, "stereo", 50, "loops", 5u, nullptr);
        gint stereo = 0;
        guint loops = 0;
        g_object_get(dec, "stereo", &stereo, "loops", &loops, nullptr);
        EXPECT_EQ(c.stereo, stereo);
        EXPECT_EQ(c.loops, loops);
        if (c.refused) {
            ASSERT_EQ(2u, warnings.texts.size());
            EXPECT_NE(std::string::npos, warnings.texts[0].find("'stereo'")) << warnings.texts[0];
            EXPECT_NE(std::string::npos, warnings.texts[1].find("'loops'")) << warnings.texts[1];
        } else {
            EXPECT_TRUE(warnings.texts.empty());
        }
    }
}

TEST_F(FcDec, StereoByDefaultAndMonoToWhatTakesOnlyOne)
{
    // ConstantVoices: left 1003, right -6, mono 997. At separation 70 each
    // side is 170/200 of its own and 30/200 of the other's: left 851.65,
    // right 145.35, rounded 852 and 145.
    const std::string path = WriteFile("constant.fc", ConstantVoices(1).Build());
    const struct {
        const char* props;  // fcdec's properties and what follows it
        int channels;
        std::vector<int16_t> frame;
    } cases[] = {
        {"", 2, {852, 145}},
        {"! audio/x-raw,channels=2", 2, {852, 145}},
        {"! audio/x-raw,channels=1", 1, {997}},
        {"stereo=-1 ! audio/x-raw,channels=1", 1, {997}},
        {"stereo=-1", 1, {997}},
        {"stereo=100 ! audio/x-raw,channels=2", 2, {1003, -6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.props);
        Start(path, c.props, GST_STATE_PLAYING);
        GstSample* first = gst_app_sink_pull_sample(GST_APP_SINK(sink));
        ASSERT_NE(nullptr, first);
        int channels = 0;
        gst_structure_get_int(gst_caps_get_structure(gst_sample_get_caps(first), 0), "channels",
                              &channels);
        EXPECT_EQ(c.channels, channels);
        std::vector<int16_t> all = Samples(first);
        gst_sample_unref(first);
        const std::vector<int16_t> rest = PullAll();
        all.insert(all.end(), rest.begin(), rest.end());
        ASSERT_EQ(96 * FramesPerTick * size_t(c.channels), all.size());
        for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(c.frame[i % c.frame.size()], all[i]) << i;
        Stop();
    }
    // Forced to mono, two channels cannot be had: the link is refused.
    const std::string description =
        "filesrc location=\"" + path + "\" ! fcdec stereo=-1 ! audio/x-raw,channels=2 ! fakesink";
    GError* error = nullptr;
    GstElement* p = gst_parse_launch(description.c_str(), &error);
    ASSERT_NE(nullptr, error);
    EXPECT_TRUE(g_error_matches(error, GST_PARSE_ERROR, GST_PARSE_ERROR_LINK)) << error->message;
    g_error_free(error);
    if (p) gst_object_unref(p);
}

// The tags of the stream: container format, codec and the module's names.
std::pair<std::string, std::vector<std::string>> StreamTags(GstElement* pipeline)
{
    std::string codec;
    std::vector<std::string> comments;
    GstBus* bus = gst_element_get_bus(pipeline);
    while (GstMessage* m = gst_bus_timed_pop_filtered(bus, 5 * GST_SECOND, GST_MESSAGE_TAG)) {
        GstTagList* tags = nullptr;
        gst_message_parse_tag(m, &tags);
        gchar* value = nullptr;
        if (gst_tag_list_get_string(tags, GST_TAG_AUDIO_CODEC, &value)) codec = value;
        g_free(value);
        for (guint i = 0; i < gst_tag_list_get_tag_size(tags, GST_TAG_EXTENDED_COMMENT); ++i) {
            const gchar* comment = nullptr;
            if (gst_tag_list_peek_string_index(tags, GST_TAG_EXTENDED_COMMENT, i, &comment))
                comments.push_back(comment);
        }
        gst_tag_list_unref(tags);
        gst_message_unref(m);
        if (!codec.empty()) break;
    }
    gst_object_unref(bus);
    return {codec, comments};
}

TEST_F(FcDec, TagsTheCodecAndTheNames)
{
    songfixtures::Module v14 = ConstantVoices(1);
    v14.version14 = true;
    const struct {
        std::string path;
        const char* codec;
        std::vector<std::string> names;
    } cases[] = {
        {WriteFile("constant.fc", ConstantVoices(1).Build()), "Future Composer 1.3", {}},
        {WriteFile("constant14.fc", v14.Build()), "Future Composer 1.4", {}},
        // The names of fuzz/seeds/names13.fcs (its labels are no names of things).
        {std::string(ORNAVEL_SOURCE_DIR) + "/fuzz/corpus/module/names13-named.fc",
         "Future Composer 1.3",
         {"pattern 0=tune", "pattern 1=bass", "frequency sequence 0=arp",
          "frequency sequence 1=other", "volume sequence 0=lead", "volume sequence 1=pad",
          "sample 0=kick", "sample 1=hat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Start(c.path, "", GST_STATE_PLAYING);
        const auto [codec, comments] = StreamTags(pipeline);
        EXPECT_EQ(c.codec, codec);
        EXPECT_EQ(c.names, comments);
        Stop();
    }
}

TEST_F(FcDec, TypeFinderClaimsWhatTheProbeAnswers)
{
    const Bytes module = TwoEntries().Build();
    Bytes cut = module;
    cut.resize(120);
    Bytes padded = module;  // one byte past the largest module file
    padded.resize(1449205, 0);
    Bytes limit = module;  // at the largest: still a module
    limit.resize(1449204, 0);
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    const struct {
        const char* name;
        const Bytes& data;
        GstTypeFindProbability probability;  // 0: not ours
    } cases[] = {
        {"module", module, GST_TYPE_FIND_MAXIMUM},
        {"at the limit", limit, GST_TYPE_FIND_MAXIMUM},
        {"cut", cut, GST_TYPE_FIND_LIKELY},
        {"padded past the limit", padded, GST_TYPE_FIND_LIKELY},
        {"text", text, GstTypeFindProbability(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As decodebin finds the type: typefind pulling from filesrc, which
        // knows the file's length.
        const std::string description = "filesrc location=\"" + WriteFile("typefind", c.data) +
                                        "\" ! typefind name=find ! fakesink";
        GstElement* p = gst_parse_launch(description.c_str(), nullptr);
        ASSERT_NE(nullptr, p);
        GstElement* find = gst_bin_get_by_name(GST_BIN(p), "find");
        struct Found {
            std::string caps;
            guint probability = 0;
        } found;
        g_signal_connect(find, "have-type",
                         G_CALLBACK(+[](GstElement*, guint probability, GstCaps* caps, Found* f) {
                             f->caps = gst_structure_get_name(gst_caps_get_structure(caps, 0));
                             f->probability = probability;
                         }),
                         &found);
        gst_element_set_state(p, GST_STATE_PAUSED);
        // Found or not, the state change has ended (a failure when nothing is).
        EXPECT_NE(GST_STATE_CHANGE_ASYNC,
                  gst_element_get_state(p, nullptr, nullptr, 10 * GST_SECOND));
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(find);
        gst_object_unref(p);
        EXPECT_EQ(c.probability != 0, found.caps == "audio/x-future-composer") << found.caps;
        if (c.probability != 0) {
            EXPECT_EQ(guint(c.probability), found.probability);
        }
    }
}

}  // namespace
