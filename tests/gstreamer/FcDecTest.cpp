// The element fcdec through GStreamer's API, on songs whose length and
// sound are worked out by hand: caps, duration and the end of the stream
// for each number of passes, seeks to the first frame at or after the time
// (ceil(t x 44100 / 1 s)), position queries, a segment's stop, the
// container-format tag and the error for a refused module.
#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

GstClockTime FrameTime(uint64_t frame)
{
    // Rounds down, with an intermediate product wide enough not to overflow. Frame 1 is at 22675
    // ns, not 22675.7, and a seek to 22675 still finds frame 1 because seeks round up.
    return gst_util_uint64_scale_int(frame, GST_SECOND, 44100);
}

class FcDec : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The build's plugin, and a registry of this process's own.
        setenv("GST_PLUGIN_PATH", ORNAVEL_GST_PLUGIN_DIR, 1);
        static const std::string registry =
            TempDir() + "/gst-registry-" + std::to_string(getpid()) + ".bin";
        // The variables have to be set before gst_init, which reads them when it loads the
        // registry.
        setenv("GST_REGISTRY", registry.c_str(), 1);
        gst_init(nullptr, nullptr);
        // The string is static so that a lambda without captures can use it, and it was built
        // before this registration, so the handler runs before it is destroyed.
        std::atexit([] { std::remove(registry.c_str()); });
    }

    // Also covers a test that an ASSERT ended early. After a Stop of the test's own, this second
    // one returns at once.
    void TearDown() override { Stop(); }

    // filesrc ! fcdec PROPS ! appsink, brought to `state`.
    void Start(const std::string& path, const std::string& props, GstState state = GST_STATE_PAUSED)
    {
        GError* error = nullptr;
        // With sync=false buffers are not held back for the clock, so songs run as fast as they
        // decode. max-buffers=4 makes the full sink block the decoder, which keeps an endless song
        // from filling memory.
        const std::string description = "filesrc location=\"" + path + "\" ! fcdec name=dec " +
                                        props + " ! appsink name=sink sync=false max-buffers=4";
        pipeline = gst_parse_launch(description.c_str(), &error);
        ASSERT_NE(nullptr, pipeline) << (error ? error->message : "");
        dec = gst_bin_get_by_name(GST_BIN(pipeline), "dec");
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        gst_element_set_state(pipeline, state);
        ASSERT_EQ(GST_STATE_CHANGE_SUCCESS,
                  gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND));
    }

    // Stops the pipeline, which must have posted no error.
    void Stop()
    {
        if (!pipeline) return;
        GstBus* bus = gst_element_get_bus(pipeline);
        // The bus is read before the pipeline goes to NULL, because that change flushes it. The
        // failure is non-fatal so that the release below still happens.
        if (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            GError* error = nullptr;
            gst_message_parse_error(m, &error, nullptr);
            ADD_FAILURE() << "error from " << GST_OBJECT_NAME(GST_MESSAGE_SRC(m)) << ": "
                          << error->message;
            g_error_free(error);
            gst_message_unref(m);
        }
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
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

    GstElement* pipeline = nullptr;
    GstElement* dec = nullptr;
    GstElement* sink = nullptr;
};

TEST_F(FcDec, CapsDurationAndEndFollowTheSettings)
{
    // TwoEntries: pass 1 is 256 ticks, each later pass 320.
    const std::string path = WriteFile("two.fc", TwoEntries().Build());
    // Passes add up as 256 + 320 * (loops - 1): 576 for two, 896 for three. Without loops one pass
    // is played. Setting stereo gives two channels even at 0.
    const struct {
        const char* props;
        int channels;
        uint64_t ticks;
    } cases[] = {
        {"", 1, 256},
        {"loops=2", 1, 576},
        {"loops=3 stereo=100", 2, 896},
        {"stereo=0", 2, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.props);
        Start(path, c.props);
        gint64 duration = 0;
        ASSERT_TRUE(gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration));
        EXPECT_EQ(gint64(c.ticks * FramesPerTick * GST_SECOND / 44100), duration);
        // The default format counts frames, not samples, so the channel count does not enter: 256
        // * 882 = 225792 in mono and stereo alike.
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
        // The mask must be present in stereo and absent in mono. Its two lowest bits are front
        // left and front right.
        EXPECT_EQ(c.channels == 2,
                  bool(gst_structure_get(caps, "channel-mask", GST_TYPE_BITMASK, &mask, nullptr)));
        if (c.channels == 2) {
            EXPECT_EQ(0x3u, mask);
        }
        gst_sample_unref(preroll);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        // The preroll buffer pulled above is handed out again as the first sample, so this still
        // starts at frame 0.
        const std::vector<int16_t> all = PullAll();
        EXPECT_EQ(c.ticks * FramesPerTick * uint64_t(c.channels), all.size());
        EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
        // Note positions are in frames, which match sample indices only in mono. In the second
        // pass entry 1's note comes after 160 ticks instead of 96.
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
    Start(WriteFile("constant.fc", ConstantVoices(1).Build()), "loops=0", GST_STATE_PLAYING);
    gint64 duration = 0;
    EXPECT_FALSE(gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration >= 0);
    // Ten passes of 96 ticks and more, all of them 997.
    const std::vector<int16_t> all = PullAll(10 * 96 * FramesPerTick + 5);
    ASSERT_GE(all.size(), 10 * 96 * FramesPerTick);
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(997, all[i]) << i;
    // Shows that pulling ended at the limit and not because the song did.
    EXPECT_FALSE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
}

TEST_F(FcDec, SeeksToTheFirstFrameAtOrAfterTheTime)
{
    const std::string path = WriteFile("two.fc", TwoEntries().Build());
    Start(path, "", GST_STATE_PLAYING);
    const std::vector<int16_t> whole = PullAll();
    ASSERT_EQ(256 * FramesPerTick, whole.size());
    Stop();

    Start(path, "");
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
        // The time stamp is that of the frame found, not the time asked for: a seek to 1 ns gives
        // frame 1, stamped 22675.
        EXPECT_EQ(FrameTime(c.frame), GST_BUFFER_PTS(gst_sample_get_buffer(preroll)));
        gst_sample_unref(preroll);
        ASSERT_FALSE(s.empty());
        ASSERT_LE(c.frame + s.size(), whole.size());
        EXPECT_TRUE(std::equal(s.begin(), s.end(), whole.begin() + ptrdiff_t(c.frame)));
        // Entry 1's note is 512 for 682 frames and then silence; finding its first frame at index
        // 0 shows the seek is exact to the frame.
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
    // The song lasts 5.12 s. The end of the stream also satisfies the wait in Seek, and no buffer
    // can follow it.
    EXPECT_EQ(nullptr, gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), GST_SECOND));
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
}

TEST_F(FcDec, SeeksWhilePlayingAndStopsWhereTheSegmentEnds)
{
    Start(WriteFile("two.fc", TwoEntries().Build()), "loops=2", GST_STATE_PLAYING);
    // Waiting for one buffer makes sure the seek meets a running stream.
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
    // The stop is exclusive: 160 ticks are 141120 samples, and the 512 of entry 1 would begin at
    // the very next one.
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

}  // namespace
