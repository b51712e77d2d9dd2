#pragma once
// Messages to an MQTT broker through Debian's libmosquitto, from a thread of its own: publish()
// only puts a message into a bounded queue, so a broker that is slow, gone or unreachable never
// holds up the caller. Messages go with QoS 1 in the order given; while the broker is away they
// wait, the oldest dropped (and counted) beyond the bound, and the client connects again by
// itself.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct mosquitto;

namespace orvane {

struct MqttTarget {
    std::string host;
    int port = 1883;
    std::string topic;
    bool tls = false;     // mqtts://: the system's certificate authorities
    std::string user;     // from the URL (user@host); empty for none
    std::string password; // from a file or the environment, never from the command line
};

// "mqtt://HOST[:PORT]/TOPIC", "mqtts://user@HOST/TOPIC/with/levels": the target, or why not.
// A password in the URL is refused: a command line is seen by every user of the machine.
std::optional<MqttTarget> mqtt_target_from_url(const std::string& url, std::string& why);

// The broker's password: the first line of `file` when one is named, else $ORVANE_MQTT_PASSWORD,
// else none (empty). Nothing, with `why`, when the file cannot be read.
std::optional<std::string> broker_password(const QString& file, std::string& why);

class MqttPublisher {
  public:
    // At most `queue_limit` messages wait while the broker is away, besides those sent and not
    // yet acknowledged (at most `in_flight_limit`).
    explicit MqttPublisher(MqttTarget target, std::size_t queue_limit = 1000,
                           std::size_t in_flight_limit = 64);
    ~MqttPublisher(); // finish()es
    // Sends what waits if the broker takes it within a second or so, says goodbye to it and ends
    // the thread; the counts are final from then on, and publish() does nothing.
    void finish();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Empty when the client could be made (the broker need not be up yet), else why not.
    std::string start();
    void publish(std::string payload);

    uint64_t acknowledged() const { return acknowledged_; }
    uint64_t dropped() const { return dropped_; }
    // After finish(): the messages the broker never acknowledged (it was away at the end, or did
    // not answer in time).
    uint64_t unsent() const;
    bool connected() const { return connected_; }
    // The last reason the broker could not be reached, or empty.
    std::string last_problem() const;

  private:
    void run();
    void hand_over();
    static void on_connect(mosquitto*, void* self, int rc);
    static void on_disconnect(mosquitto*, void* self, int rc);
    static void on_publish(mosquitto*, void* self, int mid);

    MqttTarget target_;
    std::size_t queue_limit_, in_flight_limit_;
    mosquitto* client_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> connected_{false};
    std::atomic<uint64_t> acknowledged_{0}, dropped_{0};
    std::size_t in_flight_ = 0; // the thread's own
    mutable std::mutex mutex_;  // guards queue_ and problem_
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    std::string problem_;
};

} // namespace orvane
