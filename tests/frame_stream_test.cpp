// The frame stream on a fake instrument: readers get every frame in order, each line the
// frame's measurements and samples; one that never reads is dropped at its bound while the
// others miss nothing.

#include "core/analysis/measurement_table.h"
#include "core/analysis/measurements.h"
#include "core/remote/stream_line.h"
#include "support/orvane_fixture.h"
#include "support/sim_process.h"
#include "support/synthetic_frame.h"
#include "window/frame_stream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

TEST(StreamLine, HoldsTheMeasurementKeysTheNumberAndEverySampleExactly) {
    const Frame frame = decoded_frame(frame_text([](int k) { return sine(k, 40, 5000); },
                                                 [](int k) { return sine(k, 25, 12000); }),
                                      PanelSettings{}, ScreenTraces{});
    Frame at = frame;
    at.arrival_ms = 1798140000123; // 2026-12-24T19:20:00.123Z
    const std::string line = stream_line(at, 42);
    ASSERT_TRUE(line.ends_with("}\n"));
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(o["time"].toString(), "2026-12-24T19:20:00.123Z");
    EXPECT_EQ(o["frame"].toInteger(), 42);
    // Every key of --measure --format json, in its order, then the stream's own.
    const std::string measured = measurement_json_line("time", {"", {}, {}});
    for (const QString& k :
         QJsonDocument::fromJson(QByteArray::fromStdString(measured)).object().keys())
        EXPECT_TRUE(o.contains(k)) << k.toStdString();
    const FrameSamples s = frame.samples();
    const double vpp = measure_channel(s.ch1, s.Tbase_scale).peak_to_peak;
    EXPECT_NEAR(o["ch1_vpp"].toDouble(), vpp, 1e-5 * vpp);
    for (const auto& [name, channel] : {std::pair{"ch1", &s.ch1}, std::pair{"ch2", &s.ch2}}) {
        const QJsonArray volts = o[name].toArray();
        ASSERT_EQ(volts.size(), kDrawnSampleCount);
        for (int i = 0; i < kDrawnSampleCount; ++i)
            ASSERT_EQ(volts[i].toDouble(), channel->drawn_volts()[static_cast<std::size_t>(i)])
                << name << " " << i;
    }
}

class FrameStreamTest : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        window->control<QAbstractButton>("One_shoot")->click();
        port->answer = frame_text([](int k) { return sine(k, 40, 5000); },
                                  [](int k) { return sine(k, 25, 12000); });
    }
};

// A reader that takes every line and remembers the frame numbers.
struct Reader {
    explicit Reader(quint16 port, bool reads = true) {
        // Qt would read for it all the same, into a buffer of its own without end.
        if (!reads) {
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
            socket.setReadBufferSize(4096);
        }
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (reads)
            QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
                buffer += socket.readAll();
                for (qsizetype end; (end = buffer.indexOf('\n')) >= 0; buffer.remove(0, end + 1))
                    numbers.push_back(
                        QJsonDocument::fromJson(buffer.left(end)).object()["frame"].toInteger(-1));
            });
    }
    QTcpSocket socket;
    QByteArray buffer;
    std::vector<qint64> numbers;
};

TEST_F(FrameStreamTest, ASlowReaderIsDroppedAndTheOthersMissNothing) {
    constexpr qint64 kBound = 256 * 1024;
    FrameStream stream(*window, kBound);
    ASSERT_EQ(stream.listen(QHostAddress::LocalHost, 0), "");
    std::vector<std::unique_ptr<Reader>> readers;
    for (int i = 0; i < 3; ++i)
        readers.push_back(std::make_unique<Reader>(stream.port()));
    Reader stuck(stream.port(), false);
    ASSERT_TRUE(run_events(5000, [&] { return stream.clients() == 4; }));

    // Frames until the stuck reader has been dropped, and some more.
    int frames = 0;
    int after_drop = 0;
    while (frames < 3000 && after_drop < 20) {
        window->control<QAbstractButton>("Single_swp")->click();
        ++frames;
        if (stream.dropped() > 0)
            ++after_drop;
        run_events(1, [] { return false; });
    }
    EXPECT_EQ(stream.dropped(), 1u);
    EXPECT_EQ(stream.clients(), 3u);
    ASSERT_TRUE(run_events(10000, [&] {
        for (const auto& r : readers)
            if (r->numbers.size() < static_cast<std::size_t>(frames))
                return false;
        return true;
    }));
    for (const auto& r : readers) {
        std::vector<qint64> expected(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            expected[static_cast<std::size_t>(i)] = i + 1;
        EXPECT_EQ(r->numbers, expected);
    }
}

} // namespace
} // namespace orvane::testing
