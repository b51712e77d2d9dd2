// Frames published to a real broker: Debian's mosquitto, started by the test on a free loopback
// port, and its mosquitto_sub as the subscriber a lab would run. Every message arrives, in order,
// with the keys of --measure --format json; with the broker stopped for half a minute and started
// again, publishing never holds up its caller and every message either arrives or is counted as
// dropped beyond the bound.

#include "core/analysis/measurement_table.h"
#include "core/files/frame_message.h"
#include "platform/mqtt_publisher.h"
#include "support/mqtt_broker.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"
#include "window/publish_dialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

std::string numbered(int i) {
    return "{\"n\":" + std::to_string(i) + "}";
}

class BrokerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/bin"}).isEmpty() ||
            QStandardPaths::findExecutable("mosquitto_sub").isEmpty())
            FAIL() << "mosquitto and mosquitto_sub are not installed (scripts/install-deps.sh)";
        broker = std::make_unique<Broker>(dir.path());
        ASSERT_NE(broker->port(), 0);
        ASSERT_TRUE(broker->start());
        ASSERT_TRUE(subscriber.start(broker->port(), "bench/1"));
        // The subscription is in place once a probe published now arrives.
        MqttTarget t{"127.0.0.1", broker->port(), "bench/1", false, {}, {}};
        MqttPublisher probe(t);
        ASSERT_EQ(probe.start(), "");
        for (int i = 0; i < 50 && subscriber.lines(1, 100ms).empty(); ++i)
            probe.publish("probe");
        ASSERT_FALSE(subscriber.lines(1, 2s).empty()) << "the subscriber never got a message";
        probed = subscriber.lines(1, 0ms).size();
    }

    // The messages numbered after the probes.
    std::vector<int> numbers(std::size_t count, std::chrono::milliseconds wait) {
        std::vector<int> got;
        const std::vector<std::string>& lines = subscriber.lines(probed + count, wait);
        for (std::size_t i = probed; i < lines.size(); ++i)
            if (lines[i] != "probe")
                got.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(lines[i]))
                                  .object()
                                  .value("n")
                                  .toInt(-1));
        return got;
    }

    QTemporaryDir dir;
    std::unique_ptr<Broker> broker;
    Subscriber subscriber;
    std::size_t probed = 0;
};

TEST_F(BrokerTest, EveryMessageArrivesInOrderWhileTheBrokerIsUp) {
    MqttPublisher publisher({"127.0.0.1", broker->port(), "bench/1", false, {}, {}});
    ASSERT_EQ(publisher.start(), "");
    constexpr int kMessages = 500;
    for (int i = 0; i < kMessages; ++i)
        publisher.publish(numbered(i));
    const std::vector<int> got = numbers(kMessages, 10s);
    ASSERT_EQ(got.size(), std::size_t{kMessages});
    for (int i = 0; i < kMessages; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(publisher.dropped(), 0u);
}

// A frame a tenth of a second, the broker gone for 30 s: no publish() call waits, the messages
// of the outage wait in the queue up to its bound, the oldest beyond it are counted as dropped,
// and what arrives after the broker is back is every message not dropped, in order.
TEST_F(BrokerTest, ABrokerAwayForHalfAMinuteHoldsNothingUpAndLosesOnlyWhatIsCounted) {
    constexpr std::size_t kBound = 200;
    MqttPublisher publisher({"127.0.0.1", broker->port(), "bench/1", false, {}, {}}, kBound);
    ASSERT_EQ(publisher.start(), "");
    int sent = 0;
    std::chrono::nanoseconds longest{0};
    const auto publish_for = [&](std::chrono::seconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            const auto t0 = std::chrono::steady_clock::now();
            publisher.publish(numbered(sent++));
            longest = std::max(longest, std::chrono::steady_clock::now() - t0);
            std::this_thread::sleep_for(100ms);
        }
    };
    publish_for(2s);
    broker->stop();
    publish_for(30s);
    ASSERT_TRUE(broker->start());
    publish_for(3s);
    const std::vector<int> got = numbers(static_cast<std::size_t>(sent), 15s);
    std::printf("published %d, arrived %zu, dropped %llu; longest publish() %lld us\n", sent,
                got.size(), static_cast<unsigned long long>(publisher.dropped()),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(longest).count()));
    // Nothing waited on the broker: a call is a push onto a queue.
    EXPECT_LT(longest, 50ms);
    // The outage held about 300 messages, past the bound of 200: the oldest went, counted.
    EXPECT_GT(publisher.dropped(), 0u);
    EXPECT_EQ(got.size() + publisher.dropped(), static_cast<std::size_t>(sent))
        << "arrived " << got.size() << ", dropped " << publisher.dropped() << " of " << sent;
    for (std::size_t i = 1; i < got.size(); ++i)
        ASSERT_LT(got[i - 1], got[i]) << "out of order at " << i;
    // What went is one run from inside the outage: everything before it and after it arrived.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), 0);
    EXPECT_EQ(got.back(), sent - 1);
}

// From the window: each frame from the port is one message with the keys of --measure --format
// json, the time it arrived and the settings it was made with.
class PublishFromWindow : public OrvaneFixture {};

TEST_F(PublishFromWindow, EachFrameIsAMessageWithTheKeysOfTheMeasurementJson) {
    QTemporaryDir broker_dir;
    Broker broker(broker_dir.path());
    ASSERT_TRUE(broker.start());
    Subscriber subscriber;
    ASSERT_TRUE(subscriber.start(broker.port(), "lab/scope"));
    start();
    KeptFrames& kept = *window->frame_tools->kept_frames;
    int64_t now = 1798761600000;
    kept.clock = [&now] { return now += 1000; };
    ASSERT_EQ(kept.start_publishing({"127.0.0.1", broker.port(), "lab/scope", false, {}, {}}, true),
              "");
    // Until the subscription is in place, frames go unseen; then three are counted.
    std::size_t seen = 0;
    for (int i = 0; i < 100 && seen == 0; ++i) {
        port->received = frame_text([](int k) { return sine(k, 40, 16000); },
                                    [](int k) { return sine(k, 80, 9000); });
        window->Timer1_Timer();
        seen = subscriber.lines(1, 100ms).size();
    }
    ASSERT_GT(seen, 0u);
    for (int i = 0; i < 3; ++i) {
        port->received = frame_text([](int k) { return sine(k, 40, 16000); },
                                    [](int k) { return sine(k, 80, 9000); });
        window->Timer1_Timer();
    }
    const std::vector<std::string>& lines = subscriber.lines(seen + 3, 5s);
    ASSERT_EQ(lines.size(), seen + 3);
    int64_t last = 0;
    for (std::size_t i = seen; i < lines.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(lines[i])).object();
        ASSERT_FALSE(o.isEmpty()) << lines[i];
        QStringList keys = o.keys();
        for (const std::string& k : measurement_keys())
            EXPECT_TRUE(o.contains(QString::fromStdString(k))) << k;
        EXPECT_TRUE(o.contains("time"));
        EXPECT_EQ(o.value("tbase").toString().toStdString(),
                  QString::fromStdString(window->panel().Tbase_str).trimmed().toStdString());
        EXPECT_EQ(o.value("ch1_v").toArray().size(), 509);
        EXPECT_TRUE(o.value("whole").toBool());
        const int64_t at = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs)
                               .toMSecsSinceEpoch();
        EXPECT_GT(at, last);
        last = at;
    }
}

// From the menu: the dialog's URL is the broker's, frames arrive while the item is checked, and
// the item says when the broker goes away and no more once it is back, when what was published
// meanwhile arrives too.
TEST_F(PublishFromWindow, TheMenuItemPublishesAndFollowsTheBrokerAwayAndBack) {
    QTemporaryDir broker_dir;
    Broker broker(broker_dir.path());
    ASSERT_TRUE(broker.start());
    Subscriber subscriber;
    ASSERT_TRUE(subscriber.start(broker.port(), "lab/menu"));
    start();
    KeptFrames& kept = *window->frame_tools->kept_frames;
    kept.exec_publish = [&](PublishDialog& dialog) {
        dialog.url->setText(QStringLiteral("mqtt://127.0.0.1:%1/lab/menu").arg(broker.port()));
        dialog.accept();
    };
    kept.publish_action->trigger();
    ASSERT_TRUE(kept.publish_action->isChecked());
    const auto frame = [&] {
        port->received = frame_text([](int k) { return sine(k, 40, 16000); },
                                    [](int k) { return sine(k, 80, 9000); });
        window->Timer1_Timer();
    };
    // The item's text as the timer leaves it, waiting up to 10 s for `wanted`.
    const auto text_until = [&](const std::function<bool(const QString&)>& wanted) {
        for (int i = 0; i < 100 && !wanted(kept.publish_action->text()); ++i) {
            QThread::msleep(100);
            QCoreApplication::processEvents();
        }
        return kept.publish_action->text().toStdString();
    };
    std::size_t seen = 0;
    for (int i = 0; i < 100 && seen == 0; ++i) {
        frame();
        seen = subscriber.lines(1, 100ms).size();
    }
    ASSERT_GT(seen, 0u);
    EXPECT_EQ(text_until([](const QString& t) { return !t.contains('('); }),
              "P&ublish to broker...");
    EXPECT_TRUE(kept.publish_action->toolTip().contains(": connected."))
        << kept.publish_action->toolTip().toStdString();

    broker.stop();
    EXPECT_EQ(text_until([](const QString& t) {
                  return t.contains("reconnecting");
              }).rfind("P&ublish to broker... (reconnecting: ", 0),
              0u)
        << kept.publish_action->text().toStdString();
    frame(); // waits in the queue
    ASSERT_TRUE(broker.start());
    EXPECT_EQ(text_until([](const QString& t) { return !t.contains('('); }),
              "P&ublish to broker...");
    EXPECT_EQ(subscriber.lines(seen + 1, 10s).size(), seen + 1);

    kept.publish_action->trigger();
    EXPECT_FALSE(kept.publish_action->isChecked());
    EXPECT_FALSE(kept.publisher());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
} // namespace orvane::testing
