// A bench run with no window publishing to a real broker: Debian's mosquitto started by the
// test, mosquitto_sub as the lab's subscriber, the simulator on a pseudo-terminal and the
// program with no display. Each frame kept is one message, in order, and the run ends only once
// the broker has them all.

#include "core/analysis/measurement_table.h"
#include "platform/mqtt_publisher.h"
#include "support/files.h"
#include "support/mqtt_broker.h"
#include "support/run_program.h"
#include "support/sim_process.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(HeadlessPublish, EachFrameKeptIsOneMessageAndAllArriveBeforeTheEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Broker broker(dir.path());
    ASSERT_TRUE(broker.start()) << "mosquitto is not installed (scripts/install-deps.sh)";
    Subscriber subscriber;
    ASSERT_TRUE(subscriber.start(broker.port(), "bench/7"));
    // Subscribed once a probe published now comes back.
    MqttPublisher probe({"127.0.0.1", broker.port(), "bench/7", false, {}, {}});
    ASSERT_EQ(probe.start(), "");
    for (int i = 0; i < 50 && subscriber.lines(1, 100ms).empty(); ++i)
        probe.publish("probe");
    const std::size_t probed = subscriber.lines(1, 2s).size();
    ASSERT_GT(probed, 0u) << "the subscriber never got a message";

    SimProcess sim(7, {}, dir.filePath("sim.log"));
    ASSERT_TRUE(sim.ready());
    const Finished run =
        run_orvane(dir.path(),
                   {"--headless", "--port", "7", "--frames", "3", "--log", "log.sqlite",
                    "--publish", QStringLiteral("mqtt://127.0.0.1:%1/bench/7").arg(broker.port())});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.err.ends_with("orvane: 3 frames kept\norvane: 3 messages acknowledged by the "
                                  "broker, 0 dropped while it was away\n"))
        << run.err;

    const std::vector<std::string>& lines = subscriber.lines(probed + 3, 5s);
    std::vector<std::string> messages;
    for (std::size_t i = probed; i < lines.size(); ++i)
        if (lines[i] != "probe")
            messages.push_back(lines[i]);
    ASSERT_EQ(messages.size(), 3u);
    int64_t last = 0;
    for (const std::string& m : messages) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(m)).object();
        ASSERT_FALSE(o.isEmpty()) << m;
        for (const std::string& k : measurement_keys())
            EXPECT_TRUE(o.contains(QString::fromStdString(k))) << k;
        EXPECT_TRUE(o.value("whole").toBool()) << m;
        EXPECT_EQ(o.value("tbase").toString(), "10 mS") << m;
        EXPECT_FALSE(o.contains("ch1_v")) << "samples only with --publish-samples";
        const int64_t at = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs)
                               .toMSecsSinceEpoch();
        EXPECT_GT(at, last) << m;
        last = at;
    }
}

// No broker at the end of the run: what it was to get is told as never sent, not passed over.
TEST(HeadlessPublish, MessagesNoBrokerTookAreToldAtTheEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimProcess sim(7, {}, dir.filePath("sim.log"));
    ASSERT_TRUE(sim.ready());
    const Finished run = run_orvane(
        dir.path(), {"--headless", "--port", "7", "--frames", "2", "--publish",
                     QStringLiteral("mqtt://127.0.0.1:%1/bench/7").arg(free_loopback_port())});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.err.ends_with("orvane: 2 frames kept\norvane: 0 messages acknowledged by the "
                                  "broker, 0 dropped while it was away, 2 never sent\n"))
        << run.err;
}

} // namespace
} // namespace orvane::testing
