#include "platform/mqtt_publisher.h"

#include <QFile>
#include <QFileInfo>

#include "platform/loaded_library.h"

#include <mosquitto.h>

#include <chrono>
#include <cstring>

namespace orvane {

namespace {

// The broker client, opened when a publisher first starts.
// clang-format off
#define ORVANE_MOSQUITTO_FUNCTIONS(X)      \
    X(mosquitto_connack_string)            \
    X(mosquitto_connect)                   \
    X(mosquitto_connect_callback_set)      \
    X(mosquitto_destroy)                   \
    X(mosquitto_disconnect)                \
    X(mosquitto_disconnect_callback_set)   \
    X(mosquitto_lib_init)                  \
    X(mosquitto_loop)                      \
    X(mosquitto_max_inflight_messages_set) \
    X(mosquitto_new)                       \
    X(mosquitto_publish)                   \
    X(mosquitto_publish_callback_set)      \
    X(mosquitto_reconnect)                 \
    X(mosquitto_strerror)                  \
    X(mosquitto_tls_set)                   \
    X(mosquitto_username_pw_set)
// clang-format on
struct Mosquitto {
    ORVANE_MOSQUITTO_FUNCTIONS(ORVANE_LIBRARY_MEMBER)
};

bool resolve(void* library, Mosquitto& table, std::string& why) {
    ORVANE_MOSQUITTO_FUNCTIONS(ORVANE_LIBRARY_RESOLVE)
    return true;
}

struct Loaded {
    Mosquitto table;
    std::string why;
};

// Once a process; its own state is set up then, and never torn down while it lives.
const Loaded& loaded() {
    static const Loaded once = [] {
        Loaded l;
        void* library = open_library("libmosquitto.so.1", l.why);
        if (library && resolve(library, l.table, l.why)) {
            l.why.clear();
            l.table.mosquitto_lib_init();
        }
        return l;
    }();
    return once;
}

// Only once start() found it loaded.
const Mosquitto& lib() {
    return loaded().table;
}

std::string reason(int rc) {
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return lib().mosquitto_strerror(rc);
}

} // namespace

std::optional<MqttTarget> mqtt_target_from_url(const std::string& url, std::string& why) {
    MqttTarget t;
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        rest = url.substr(8);
        t.tls = true;
        t.port = 8883;
    } else {
        why = "it starts with neither mqtt:// nor mqtts://";
        return std::nullopt;
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos || slash + 1 >= rest.size()) {
        why = "it names no topic (mqtt://HOST/TOPIC)";
        return std::nullopt;
    }
    t.topic = rest.substr(slash + 1);
    std::string authority = rest.substr(0, slash);
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
        t.user = authority.substr(0, at);
        authority = authority.substr(at + 1);
        if (t.user.find(':') != std::string::npos) {
            why = "a password does not go on the command line; give it in a file "
                  "(--publish-password-file) or in ORVANE_MQTT_PASSWORD";
            return std::nullopt;
        }
    }
    if (!authority.empty() && authority.front() == '[') { // [::1]:1883
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) {
            why = "its host is cut short";
            return std::nullopt;
        }
        t.host = authority.substr(1, close - 1);
        authority = authority.substr(close + 1);
    } else {
        const std::size_t colon = authority.find(':');
        t.host = authority.substr(0, colon);
        authority = colon == std::string::npos ? std::string() : authority.substr(colon);
    }
    if (!authority.empty()) {
        char* end = nullptr;
        const long port =
            authority.front() == ':' ? std::strtol(authority.c_str() + 1, &end, 10) : -1;
        if (authority.size() < 2 || !end || *end || port < 1 || port > 65535) {
            why = "its port is not a number from 1 to 65535";
            return std::nullopt;
        }
        t.port = static_cast<int>(port);
    }
    if (t.host.empty()) {
        why = "it names no host";
        return std::nullopt;
    }
    if (t.topic.find_first_of("+#") != std::string::npos) {
        why = "a topic to publish to holds no + or #";
        return std::nullopt;
    }
    return t;
}

std::optional<std::string> broker_password(const QString& file, std::string& why) {
    if (file.isEmpty())
        return qEnvironmentVariable("ORVANE_MQTT_PASSWORD").toStdString();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        why =
            QFileInfo(file).absoluteFilePath().toStdString() + ": " + f.errorString().toStdString();
        return std::nullopt;
    }
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line.toStdString();
}

MqttPublisher::MqttPublisher(MqttTarget target, std::size_t queue_limit,
                             std::size_t in_flight_limit)
    : target_(std::move(target)), queue_limit_(queue_limit), in_flight_limit_(in_flight_limit) {}

MqttPublisher::~MqttPublisher() {
    finish();
    if (client_)
        lib().mosquitto_destroy(client_);
}

void MqttPublisher::finish() {
    stopping_ = true;
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::string MqttPublisher::start() {
    if (const std::string& why = loaded().why; !why.empty())
        return why;
    client_ = lib().mosquitto_new(nullptr, true, this);
    if (!client_)
        return std::strerror(errno);
    lib().mosquitto_connect_callback_set(client_, &MqttPublisher::on_connect);
    lib().mosquitto_disconnect_callback_set(client_, &MqttPublisher::on_disconnect);
    lib().mosquitto_publish_callback_set(client_, &MqttPublisher::on_publish);
    lib().mosquitto_max_inflight_messages_set(client_, static_cast<unsigned>(in_flight_limit_));
    if (!target_.user.empty()) {
        const int rc = lib().mosquitto_username_pw_set(
            client_, target_.user.c_str(),
            target_.password.empty() ? nullptr : target_.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS)
            return reason(rc);
    }
    if (target_.tls) {
        const int rc =
            lib().mosquitto_tls_set(client_, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return reason(rc);
    }
    thread_ = std::thread([this] { run(); });
    return {};
}

void MqttPublisher::publish(std::string payload) {
    if (stopping_)
        return;
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(payload));
        while (queue_.size() > queue_limit_) {
            queue_.pop_front();
            ++dropped_;
        }
    }
    wake_.notify_all();
}

uint64_t MqttPublisher::unsent() const {
    const std::lock_guard lock(mutex_);
    return queue_.size() + in_flight_;
}

std::string MqttPublisher::last_problem() const {
    const std::lock_guard lock(mutex_);
    return problem_;
}

void MqttPublisher::on_connect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<MqttPublisher*>(self);
    p->connected_ = rc == 0;
    if (rc != 0) {
        const std::lock_guard lock(p->mutex_);
        p->problem_ = lib().mosquitto_connack_string(rc);
    }
}

void MqttPublisher::on_disconnect(mosquitto*, void* self, int) {
    static_cast<MqttPublisher*>(self)->connected_ = false;
}

void MqttPublisher::on_publish(mosquitto*, void* self, int) {
    auto* p = static_cast<MqttPublisher*>(self);
    if (p->in_flight_ > 0)
        --p->in_flight_;
    ++p->acknowledged_;
}

// Messages from the queue to the library, in order, as long as the broker takes them and no
// more than the bound are unacknowledged.
void MqttPublisher::hand_over() {
    while (connected_ && in_flight_ < in_flight_limit_) {
        std::string payload;
        {
            const std::lock_guard lock(mutex_);
            if (queue_.empty())
                return;
            payload = std::move(queue_.front());
            queue_.pop_front();
        }
        const int rc =
            lib().mosquitto_publish(client_, nullptr, target_.topic.c_str(),
                                    static_cast<int>(payload.size()), payload.data(), 1, false);
        if (rc != MOSQ_ERR_SUCCESS) {
            // Back at the head, to go first once the broker is there again.
            const std::lock_guard lock(mutex_);
            queue_.push_front(std::move(payload));
            return;
        }
        ++in_flight_;
    }
}

void MqttPublisher::run() {
    using namespace std::chrono_literals;
    bool linked = false, ever_linked = false;
    auto next_try = std::chrono::steady_clock::now();
    while (!stopping_) {
        if (!linked) {
            if (std::chrono::steady_clock::now() < next_try) {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, 100ms, [this] { return stopping_.load(); });
                continue;
            }
            // Again after a loss, so that what was sent and not acknowledged is sent again.
            const int rc = ever_linked ? lib().mosquitto_reconnect(client_)
                                       : lib().mosquitto_connect(client_, target_.host.c_str(),
                                                                 target_.port, 30);
            if (rc != MOSQ_ERR_SUCCESS) {
                {
                    const std::lock_guard lock(mutex_);
                    problem_ = reason(rc);
                }
                next_try = std::chrono::steady_clock::now() + 1s;
                continue;
            }
            linked = true;
            ever_linked = true;
        }
        hand_over();
        // Short, so that a new message waits little; the socket wakes it at once otherwise.
        const int rc = lib().mosquitto_loop(client_, 20, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            {
                const std::lock_guard lock(mutex_);
                problem_ = reason(rc);
            }
            connected_ = false;
            linked = false;
            // Messages sent and not acknowledged stay with the library, which sends them again
            // on the next connection.
            next_try = std::chrono::steady_clock::now() + 1s;
        }
    }
    if (linked) {
        // What is queued goes if the broker takes it within a moment.
        const auto until = std::chrono::steady_clock::now() + 1s;
        while (std::chrono::steady_clock::now() < until) {
            hand_over();
            {
                const std::lock_guard lock(mutex_);
                if (queue_.empty() && in_flight_ == 0)
                    break;
            }
            if (lib().mosquitto_loop(client_, 20, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
        lib().mosquitto_disconnect(client_);
        lib().mosquitto_loop(client_, 20, 1);
    }
}

} // namespace orvane
