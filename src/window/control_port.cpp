#include "window/control_port.h"

#include "core/analysis/measurements.h"
#include "core/analysis/stop_condition.h"
#include "core/frame/frame_samples.h"
#include "core/panel/front_panel.h"
#include "core/remote/stream_line.h"
#include "core/texts/help_text.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"
#include "window/orvane_form.h"
#include "window/screen_overlays.h"

#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>

namespace orvane {

struct ControlPort::Client {
    QTcpSocket* socket = nullptr;
    QTimer* wait_timer = nullptr;
    QByteArray input;
    // The commands read and not yet run; an empty entry ends a line, where its answers go out.
    std::deque<std::optional<ScpiItem>> work;
    std::vector<std::string> answers;
    ScpiErrorQueue errors;
    int source = 1;
    bool waiting = false;
    bool closing = false;
    bool streaming = false;
};

namespace {

constexpr std::string_view kChoiceWords[][3] = {{"DC", "GND", "AC"}, {"CH1", "ALT", "CH2"}};
constexpr std::string_view kTriggerModes[] = {"AUTO", "NORM", "SING", "OFF"};
constexpr std::string_view kTriggerSlopes[] = {"RIS", "FALL"};
// More conditions than anyone watches; a client adding them without end would cost every frame.
constexpr std::size_t kMostStopConditions = 32;

// A string answer: in double quotes, a quote inside doubled.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The front panel's start-up settings, which *RST goes back to.
constexpr int kStartPosition[] = {200, 400};

PanelGroup channel_group(PanelGroup ch1, int channel) {
    return static_cast<PanelGroup>(static_cast<int>(ch1) + (channel == 2 ? 1 : 0));
}

QScrollBar* position_bar(Orvane& w, int channel) {
    return w.position_bar(channel);
}

const ChannelSamples& channel_of(const FrameSamples& s, int channel) {
    return channel == 2 ? s.ch2 : s.ch1;
}

float channel_scale(const FrameSamples& s, int channel) {
    return channel == 2 ? s.Ch2_scale : s.Ch1_scale;
}

std::span<const uint16_t> drawn_counts(const ChannelSamples& c) {
    return std::span<const uint16_t>(c.raw).subspan(kFirstDrawnSample);
}

} // namespace

ControlPort::ControlPort(Orvane& window, qint64 stream_bound, QObject* parent)
    : QObject(parent), window_(window), stream_bound_(stream_bound) {
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    connect(&window_, &Orvane::frame_shown, this,
            [this](const FramePtr& frame) { frame_shown(frame); });
    // Every frame from the port passes the trigger, shown or withheld.
    TriggerStage& trigger = window_.overlays().trigger_stage();
    connect(&trigger, &FrameStage::frame_ready, this, [this, &trigger](const FramePtr& f) {
        if (f && f->reply() != Frame::Reply::Empty)
            last_trigger_ = !trigger.settings() ? Triggered::Off
                            : f->triggered()    ? Triggered::Yes
                                                : Triggered::No;
    });
    connect(&trigger, &TriggerStage::frame_withheld, this,
            [this](const FramePtr&) { last_trigger_ = Triggered::No; });
}

ControlPort::~ControlPort() {
    // A socket going down still signals; nothing of a client may hear it now.
    // A closing one's socket is already on its way out.
    for (const std::unique_ptr<Client>& c : clients_)
        if (!c->closing) {
            c->socket->disconnect(this);
            delete c->socket;
        }
}

std::string ControlPort::listen(const QHostAddress& address, quint16 port) {
    if (!server_.listen(address, port))
        return server_.errorString().toStdString();
    return {};
}

void ControlPort::accept() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        if (clients_.size() >= kMaxClients) {
            s->write("orvane: 8 clients are connected already; try again later\n");
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            s->disconnectFromHost();
            if (s->state() == QAbstractSocket::UnconnectedState)
                s->deleteLater();
            continue;
        }
        auto client = std::make_unique<Client>();
        Client* c = client.get();
        c->socket = s;
        // Qt stops reading from the network once this much waits: a flood is held by TCP.
        s->setReadBufferSize(4 * kMaxLine);
        c->wait_timer = new QTimer(s);
        c->wait_timer->setSingleShot(true);
        connect(c->wait_timer, &QTimer::timeout, this, [this, c] { end_wait(*c, 0); });
        connect(s, &QTcpSocket::readyRead, this, [this, c] { read(*c); });
        connect(s, &QTcpSocket::bytesWritten, this, [this, c] { read(*c); });
        connect(s, &QTcpSocket::disconnected, this, [this, c] { close(*c); });
        connect(s, &QTcpSocket::errorOccurred, this, [this, c] { close(*c); });
        clients_.push_back(std::move(client));
        if (s->bytesAvailable() > 0)
            read(*c);
    }
}

void ControlPort::read(Client& c) {
    if (c.closing || c.waiting || c.socket->bytesToWrite() > kMaxUnsent)
        return;
    serve(c);
}

void ControlPort::serve(Client& c) {
    while (!c.closing && !c.waiting && c.socket->bytesToWrite() <= kMaxUnsent) {
        if (c.work.empty()) {
            const qsizetype end = c.input.indexOf('\n');
            if (end < 0 || end > kMaxLine) {
                if (end > kMaxLine || c.input.size() > kMaxLine) {
                    close(c);
                    return;
                }
                if (c.socket->bytesAvailable() == 0)
                    return;
                c.input += c.socket->read(4 * kMaxLine);
                continue;
            }
            std::string_view line(c.input.constData(), static_cast<std::size_t>(end));
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            for (ScpiItem& item : parse_scpi_line(line))
                c.work.emplace_back(std::move(item));
            c.work.emplace_back(std::nullopt);
            c.input.remove(0, end + 1);
            continue;
        }
        const std::optional<ScpiItem> item = std::move(c.work.front());
        c.work.pop_front();
        if (!item) {
            if (!c.answers.empty()) {
                std::string out;
                for (const std::string& a : c.answers)
                    out += (out.empty() ? "" : ";") + a;
                out += '\n';
                c.answers.clear();
                c.socket->write(out.data(), static_cast<qint64>(out.size()));
            }
        } else if (item->error != 0) {
            c.errors.push(item->error);
        } else {
            run(c, *item->request);
        }
    }
}

void ControlPort::answer(Client& c, std::string text) {
    c.answers.push_back(std::move(text));
}

void ControlPort::run(Client& c, const ScpiRequest& r) {
    const auto click_option = [&](PanelGroup group, int row) {
        QRadioButton* option = window_.options(group).at(static_cast<std::size_t>(row));
        if (option->isEnabled())
            option->click();
        // A disabled option, or one the panel moved away from at once, is not what was asked.
        if (window_.panel_model().selected(group) != row)
            c.errors.push(-221);
    };
    const auto selected = [&](PanelGroup group) { return window_.panel_model().selected(group); };
    switch (r.id) {
    case ScpiId::Idn:
        answer(c, "Orvane,Orvane,-," + std::string(program_version()));
        return;
    case ScpiId::Rst:
        for (int ch : {1, 2}) {
            click_option(channel_group(PanelGroup::Ch1_vdiv, ch), kVdiv1000mv);
            click_option(channel_group(PanelGroup::Ch1_inmode, ch), kInmodeDc);
            position_bar(window_, ch)->setValue(kStartPosition[ch - 1]);
        }
        click_option(PanelGroup::Tbase, kTime0010ms);
        click_option(PanelGroup::Mode, 1);
        window_.choose_run_mode(true);
        c.source = 1;
        return;
    case ScpiId::Cls:
        c.errors.clear();
        return;
    case ScpiId::Opc:
        return;
    case ScpiId::OpcQuery:
        answer(c, "1");
        return;
    case ScpiId::Error:
        answer(c, c.errors.pop());
        return;
    case ScpiId::Run:
        window_.choose_run_mode(true);
        return;
    case ScpiId::Stop:
        window_.acquisition().request_stop();
        return;
    case ScpiId::Single:
        window_.Single_swp_Click();
        return;
    case ScpiId::AcquireState:
        answer(c, window_.acquisition().timer().Enabled() ? "RUN" : "STOP");
        return;
    case ScpiId::ChannelScale: {
        const PanelGroup group = channel_group(PanelGroup::Ch1_vdiv, r.channel);
        if (!r.query)
            click_option(group, r.choice);
        else if (const std::optional<int> row = selected(group))
            answer(c, scpi_number(vdiv_volts(*row)));
        else
            answer(c, std::string(kScpiNotANumber));
        return;
    }
    case ScpiId::ChannelCoupling: {
        const PanelGroup group = channel_group(PanelGroup::Ch1_inmode, r.channel);
        if (!r.query)
            click_option(group, r.choice);
        else if (const std::optional<int> row = selected(group))
            answer(c, std::string(kChoiceWords[0][*row]));
        else
            answer(c, "NONE");
        return;
    }
    case ScpiId::ChannelPosition: {
        QScrollBar* bar = position_bar(window_, r.channel);
        if (r.query)
            answer(c, std::to_string(bar->value()));
        else if (r.number < bar->minimum() || r.number > bar->maximum())
            c.errors.push(-222);
        else
            bar->setValue(static_cast<int>(r.number));
        return;
    }
    case ScpiId::TimebaseScale:
        if (!r.query)
            click_option(PanelGroup::Tbase, r.choice);
        else if (const std::optional<int> row = selected(PanelGroup::Tbase))
            answer(c, scpi_number(tbase_seconds(*row)));
        else
            answer(c, std::string(kScpiNotANumber));
        return;
    case ScpiId::DisplayMode:
        if (!r.query)
            click_option(PanelGroup::Mode, r.choice);
        else if (const std::optional<int> row = selected(PanelGroup::Mode))
            answer(c, std::string(kChoiceWords[1][*row]));
        else
            answer(c, "NONE");
        return;
    case ScpiId::WaveformSource:
        if (r.query)
            answer(c, "CH" + std::to_string(c.source));
        else
            c.source = r.channel;
        return;
    case ScpiId::FrameCount:
        answer(c, std::to_string(frames_));
        return;
    case ScpiId::FrameWait:
        if (r.number <= 0) {
            answer(c, "0");
            return;
        }
        c.waiting = true;
        c.wait_timer->start(static_cast<int>(std::ceil(r.number * 1000)));
        return;
    case ScpiId::Stream:
        if (r.query)
            answer(c, c.streaming ? "1" : "0");
        else
            c.streaming = r.choice == 1;
        return;
    case ScpiId::TriggerMode:
    case ScpiId::TriggerSource:
    case ScpiId::TriggerLevel:
    case ScpiId::TriggerSlope:
    case ScpiId::TriggerPosition:
    case ScpiId::TriggerHysteresis:
    case ScpiId::TriggerStatus:
        run_trigger(c, r);
        return;
    case ScpiId::StopWhen:
    case ScpiId::StopWhenClear:
    case ScpiId::Record:
    case ScpiId::Log:
        run_kept(c, r);
        return;
    case ScpiId::Measure:
    case ScpiId::WaveformData:
    case ScpiId::WaveformPreamble:
    case ScpiId::WaveformVolts:
        break;
    }

    // The queries of the frame shown.
    const Frame* f = frame(c);
    if (!f) {
        answer(c, r.id == ScpiId::WaveformData ? definite_length_block({})
                  : r.id == ScpiId::Measure    ? std::string(kScpiNotANumber)
                                               : std::string());
        return;
    }
    const FrameSamples samples = f->samples();
    const int channel = r.id == ScpiId::Measure ? r.channel : c.source;
    const ChannelSamples& ch = channel_of(samples, channel);
    switch (r.id) {
    case ScpiId::Measure: {
        const Measurements m = measure_channel(ch, samples.Tbase_scale);
        const std::optional<double> v =
            kMeasurementFields.at(static_cast<std::size_t>(r.choice)).value(m);
        answer(c, v ? scpi_number(*v) : std::string(kScpiNotANumber));
        return;
    }
    case ScpiId::WaveformData:
        answer(c, definite_length_block(little_endian_counts(drawn_counts(ch))));
        return;
    case ScpiId::WaveformPreamble: {
        // As bench scopes give it: format, type, points, count, then x and y increment,
        // origin and reference, so that volts = (count - yreference) x yincrement + yorigin.
        const std::vector<std::string> fields = {
            "1",
            f->averaged > 0 ? "1" : "0",
            std::to_string(kDrawnSampleCount),
            std::to_string(std::max(1, f->averaged)),
            scpi_number(static_cast<double>(samples.Tbase_scale)),
            scpi_number(samples.time(kFirstDrawnSample)),
            "0",
            scpi_number(volts_per_count(channel_scale(samples, channel))),
            "0",
            std::to_string(kZeroRaw)};
        std::string text;
        for (const std::string& field : fields)
            text += (text.empty() ? "" : ",") + field;
        answer(c, text);
        return;
    }
    case ScpiId::WaveformVolts: {
        std::string text;
        for (double v : ch.drawn_volts())
            text += (text.empty() ? "" : ",") + scpi_number(v);
        answer(c, text);
        return;
    }
    default:
        return;
    }
}

// Through the same choice as the Trigger... dialog's OK, so the screen, the stage and what the
// next start restores all follow. While the trigger is off its settings are kept here, and a
// mode turns it on with them.
void ControlPort::run_trigger(Client& c, const ScpiRequest& r) {
    const std::optional<TriggerSettings> current = window_.overlays().choices().trigger;
    TriggerSettings s = current.value_or(trigger_draft_);
    if (r.query) {
        switch (r.id) {
        case ScpiId::TriggerMode:
            answer(c, std::string(kTriggerModes[current ? static_cast<int>(s.mode) : 3]));
            return;
        case ScpiId::TriggerSource:
            answer(c, s.source == TriggerSource::Ch1 ? "CH1" : "CH2");
            return;
        case ScpiId::TriggerLevel:
            answer(c, scpi_number(s.level));
            return;
        case ScpiId::TriggerSlope:
            answer(c, std::string(kTriggerSlopes[s.slope == TriggerSlope::Rising ? 0 : 1]));
            return;
        case ScpiId::TriggerPosition:
            answer(c, scpi_number(s.position * 100));
            return;
        case ScpiId::TriggerHysteresis:
            answer(c, scpi_number(s.hysteresis));
            return;
        case ScpiId::TriggerStatus: {
            constexpr std::string_view kWords[] = {"NONE", "OFF", "TRIGGERED", "UNTRIGGERED"};
            answer(c, std::string(kWords[static_cast<int>(last_trigger_)]));
            return;
        }
        default:
            return;
        }
    }
    bool on = current.has_value();
    switch (r.id) {
    case ScpiId::TriggerMode:
        on = r.choice < 3;
        if (on)
            s.mode = static_cast<TriggerMode>(r.choice);
        break;
    case ScpiId::TriggerSource:
        s.source = r.channel == 2 ? TriggerSource::Ch2 : TriggerSource::Ch1;
        break;
    case ScpiId::TriggerLevel: {
        // As far as the dialog goes at the source's volts/div now.
        const PanelSettings panel = window_.panel();
        const double unit =
            static_cast<double>(s.source == TriggerSource::Ch1 ? panel.Ch1_scale : panel.Ch2_scale);
        if (!(std::fabs(r.number) <= kLevelRangeDivisions * 50 * unit)) {
            c.errors.push(-222);
            return;
        }
        s.level = r.number;
        break;
    }
    case ScpiId::TriggerSlope:
        s.slope = r.choice == 0 ? TriggerSlope::Rising : TriggerSlope::Falling;
        break;
    case ScpiId::TriggerPosition:
        s.position = r.number / 100;
        break;
    case ScpiId::TriggerHysteresis:
        s.hysteresis = r.number;
        break;
    default:
        return;
    }
    trigger_draft_ = s;
    const std::optional<TriggerSettings> chosen = on ? std::optional(s) : std::nullopt;
    if (chosen != current)
        window_.frame_tools->choose_trigger(chosen);
}

// Through the window's own recording, log and stop conditions, so that the menu's check marks
// and the screen's notes follow; only into the places the command line named.
void ControlPort::run_kept(Client& c, const ScpiRequest& r) {
    KeptFrames& kept = *window_.frame_tools->kept_frames;
    switch (r.id) {
    case ScpiId::StopWhen: {
        std::vector<StopCondition> conditions = kept.stop_conditions();
        if (r.query) {
            std::string text;
            for (const StopCondition& condition : conditions)
                text += (text.empty() ? "" : ",") + quoted(condition.text);
            answer(c, text.empty() ? quoted({}) : text);
            return;
        }
        ParsedStopCondition parsed = parse_stop_condition(r.text);
        if (!parsed.condition) {
            c.errors.push(-224);
            return;
        }
        if (std::find(conditions.begin(), conditions.end(), *parsed.condition) != conditions.end())
            return;
        if (conditions.size() >= kMostStopConditions) {
            c.errors.push(-223);
            return;
        }
        conditions.push_back(std::move(*parsed.condition));
        kept.set_stop_conditions(std::move(conditions));
        return;
    }
    case ScpiId::StopWhenClear:
        kept.set_stop_conditions({});
        return;
    case ScpiId::Record:
        if (r.query) {
            answer(c, kept.recording() ? "1" : "0");
        } else if (r.choice == 0) {
            kept.stop_recording();
        } else if (!kept.recording()) {
            if (record_folder.isEmpty())
                c.errors.push(-221);
            else if (!kept.start_recording(record_folder).empty())
                c.errors.push(-200);
        }
        return;
    case ScpiId::Log:
        if (r.query) {
            answer(c, kept.logging() ? "1" : "0");
        } else if (r.choice == 0) {
            kept.stop_logging();
        } else if (!kept.logging()) {
            if (log_file.isEmpty())
                c.errors.push(-221);
            else if (!kept.start_logging(log_file).empty())
                c.errors.push(-200);
        }
        return;
    default:
        return;
    }
}

const Frame* ControlPort::frame(Client& c) {
    if (!frame_)
        c.errors.push(-230);
    return frame_.get();
}

void ControlPort::frame_shown(const FramePtr& frame) {
    if (!frame || frame->reply() == Frame::Reply::Empty)
        return;
    frame_ = frame;
    ++frames_;
    stream(frame);
    for (const std::unique_ptr<Client>& c : clients_)
        if (c->waiting && !c->closing)
            end_wait(*c, frames_);
}

// Each line goes out whole, between answers (which go out whole at their line's end), so an
// answer is never cut by a frame; a connection that falls behind is dropped, never waited for.
void ControlPort::stream(const FramePtr& frame) {
    std::string line;
    for (const std::unique_ptr<Client>& c : clients_) {
        if (!c->streaming || c->closing)
            continue;
        if (line.empty())
            line = stream_line(*frame, frames_);
        QTcpSocket* s = c->socket;
        if (s->bytesToWrite() + static_cast<qint64>(line.size()) > stream_bound_) {
            ++streams_dropped_;
            std::fprintf(stderr,
                         "orvane: control connection %s port %u streaming dropped, %lld bytes "
                         "behind\n",
                         qPrintable(s->peerAddress().toString()), unsigned{s->peerPort()},
                         static_cast<long long>(s->bytesToWrite()));
            close(*c);
            continue;
        }
        s->write(line.data(), static_cast<qint64>(line.size()));
    }
}

void ControlPort::end_wait(Client& c, uint64_t count) {
    if (c.closing || !c.waiting)
        return;
    c.waiting = false;
    c.wait_timer->stop();
    answer(c, std::to_string(count));
    // Not from inside the window's announcement of the frame: the rest may click the panel.
    QTimer::singleShot(0, c.socket, [this, s = c.socket] {
        for (const std::unique_ptr<Client>& other : clients_)
            if (other->socket == s && !other->closing)
                serve(*other);
    });
}

void ControlPort::close(Client& c) {
    if (c.closing)
        return;
    c.closing = true;
    c.waiting = false;
    c.socket->disconnect(this);
    c.wait_timer->disconnect(this);
    c.socket->abort();
    c.socket->deleteLater();
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::erase_if(clients_, [](const std::unique_ptr<Client>& k) { return k->closing; });
            emit client_closed();
        },
        Qt::QueuedConnection);
}

} // namespace orvane
