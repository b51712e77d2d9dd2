// The control port on a fake instrument: settings by SCPI against the same clicks on a second
// window, the frame's samples as a block and as volts, waiting for a frame while others are
// served, and clients that misbehave.

#include "core/analysis/measurements.h"
#include "core/frame/frame_samples.h"
#include "core/remote/scpi_parser.h"
#include "core/remote/stream_line.h"
#include "support/orvane_fixture.h"
#include "support/sim_process.h"
#include "support/synthetic_frame.h"
#include "window/control_port.h"
#include "window/frame_stream.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"
#include "window/screen_overlays.h"
#include "window/trigger_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QRadioButton>
#include <QScrollBar>
#include <QTcpSocket>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

// One connection, read as a script reads it.
class Script {
  public:
    // A refused connection may be closed before this looks: `connected` says it was made.
    explicit Script(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::connected, [this] { connected = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        run_events(5000, [this] {
            return connected || socket.state() == QAbstractSocket::UnconnectedState;
        });
    }
    void send(const std::string& bytes) {
        socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket.flush();
    }
    // The next answer line, without its LF; empty after 5 s without one.
    std::string line(int ms = 5000) {
        run_events(ms, [this] {
            input += socket.readAll();
            return input.contains('\n') || socket.state() != QAbstractSocket::ConnectedState;
        });
        const qsizetype end = input.indexOf('\n');
        if (end < 0)
            return {};
        const std::string out = input.left(end).toStdString();
        input.remove(0, end + 1);
        return out;
    }
    std::string ask(const std::string& line_text) {
        send(line_text + "\n");
        return line();
    }
    // The bytes of a definite-length block, and the LF after it.
    std::string block(const std::string& query) {
        send(query + "\n");
        std::string bytes;
        run_events(5000, [&] {
            input += socket.readAll();
            if (input.size() < 2 || input[0] != '#')
                return false;
            const int digits = input[1] - '0';
            if (input.size() < 2 + digits)
                return false;
            const qsizetype length = input.mid(2, digits).toLongLong();
            if (input.size() < 2 + digits + length + 1)
                return false;
            bytes = input.mid(2 + digits, length).toStdString();
            EXPECT_EQ(input[2 + digits + length], '\n');
            input.remove(0, 2 + digits + length + 1);
            return true;
        });
        return bytes;
    }
    bool closed_by_peer(int ms = 5000) {
        return run_events(ms, [this] {
            input += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
    }

    QTcpSocket socket;
    QByteArray input;
    bool connected = false;
};

class ControlPortTest : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        control = std::make_unique<ControlPort>(*window);
        ASSERT_EQ(control->listen(QHostAddress::LocalHost, 0), "");
    }
    std::unique_ptr<Script> script() {
        auto s = std::make_unique<Script>(control->port());
        EXPECT_TRUE(s->connected);
        return s;
    }
    std::unique_ptr<ControlPort> control;
};

struct Step {
    std::string scpi;
    const char* control; // what a user clicks for it
};

TEST_F(ControlPortTest, SettingsSendWhatTheirClicksSendAndTheControlsFollow) {
    // A second window on its own fake port, clicked by hand beside the one driven by script.
    auto clicked_port = std::make_unique<FakePort>();
    FakePort& clicked_sent = *clicked_port;
    Orvane clicked(std::move(clicked_port));
    clicked.settings_path = path("orvane.txt");
    ASSERT_TRUE(clicked.Form_Load());
    clicked_sent.sent.clear();
    const std::string frame = frame_text([](int k) { return sine(k, 50, 3000); },
                                         [](int k) { return sine(k, 20, 9000); });
    port->answer = clicked_sent.answer = frame;

    // In an order that moves the display mode and time base into each other: ALT at 500 us.
    // Both stopped alike, so that no cycle of either comes between a step and its check.
    window->control<QAbstractButton>("One_shoot")->click();
    clicked.findChild<QAbstractButton*>("One_shoot")->click();
    const Step steps[] = {
        {":CHAN1:SCAL 2", "Ch1_2000mv"},
        {":chan2:scale 25 mV", "Ch2_0025mv"},
        {":CHAN1:COUP GND", "Ch1_gnd"},
        {"CHANnel2:COUPling ac", "Ch2_ac"},
        {":TIM:SCAL 5ms", "Time_0005ms"},
        {":DISP:MODE CH1", "Mode_CH1"},
        {":TIM:SCAL 500us", "Time_0500us"},
        {":DISP:MODE ALT", "Mode_ALT"},
        {":DISP:MODE CH2", "Mode_CH2"},
        {":TIM:SCAL 0.0005", "Time_0500us"},
        {":STOP", "One_shoot"},
        {":SINGle", "Single_swp"},
        {":CHAN2:SCAL 5", "Ch2_5000mv"},
        {":SING", "Single_swp"},
        {":TIM:SCAL 200ms", "Time_0200ms"},
        {":CHAN1:SCAL 2", "Ch1_2000mv"}, // selected already: nothing goes out
        // Last: from here on either window's timer may tick.
        {":RUN", "Auto_run"},
    };
    auto s = script();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.scpi);
        port->sent.clear();
        clicked_sent.sent.clear();
        s->send(step.scpi + ";*OPC?\n");
        ASSERT_EQ(s->line(), "1");
        clicked.findChild<QAbstractButton*>(step.control)->click();
        EXPECT_EQ(port->sent, clicked_sent.sent);
        EXPECT_EQ(window->panel_model().options(), clicked.panel_model().options());
        EXPECT_EQ(window->acquisition().timer().Enabled(), clicked.acquisition().timer().Enabled());
        EXPECT_EQ(window->acquisition().timer().Interval(),
                  clicked.acquisition().timer().Interval());
        for (const QRadioButton* option : window->waveform_options())
            EXPECT_EQ(option->isChecked(),
                      clicked.findChild<QRadioButton*>(option->objectName())->isChecked())
                << option->objectName().toStdString();
    }
    EXPECT_EQ(s->ask(":CHAN1:SCAL?;CHAN2:SCAL?;:TIM:SCAL?;:DISP:MODE?;:CHAN2:COUP?;:ACQ:STAT?"),
              "2;5;0.2;CH2;AC;RUN");
    EXPECT_EQ(s->ask(":SYST:ERR?"), "0,\"No error\"");

    // *RST goes back to the start-up settings through the same clicks.
    s->send(":CHAN1:POS 150;*RST\n");
    EXPECT_EQ(s->ask(":CHAN1:SCAL?;:CHAN1:COUP?;:TIM:SCAL?;:DISP:MODE?;:CHAN1:POS?;CHAN2:POS?"),
              "1;DC;0.01;ALT;200;400");
}

TEST_F(ControlPortTest, AnswersAndErrorsInOrder) {
    auto s = script();
    EXPECT_EQ(s->ask("*IDN?"), "Orvane,Orvane,-," ORVANE_VERSION);
    EXPECT_EQ(s->ask("*idn?;*OPC?\r"), "Orvane,Orvane,-," ORVANE_VERSION ";1");
    // A line of commands only has no answer line at all.
    s->send("*CLS;*OPC\n:BOGUS\n:CHAN1:SCAL 3\n:CHAN3:SCAL 1\n:CHAN1:POS 9999;:CHAN1:COUP XY\n");
    s->send(":CHAN1:SCAL\n*IDN? 2\n:WAV:SOUR CH2;:FRAM:WAIT? 1e9\n");
    for (const char* expected :
         {"-113,\"Undefined header\"", "-222,\"Data out of range\"",
          "-114,\"Header suffix out of range\"", "-222,\"Data out of range\"",
          "-224,\"Illegal parameter value\"", "-109,\"Missing parameter\"",
          "-108,\"Parameter not allowed\"", "-222,\"Data out of range\"", "0,\"No error\""})
        EXPECT_EQ(s->ask("SYST:ERR?"), expected);
    // Before any frame there is nothing to read, and the script is told so.
    EXPECT_EQ(s->ask(":MEAS:VPP? CH1;:FRAM:COUN?"), std::string(kScpiNotANumber) + ";0");
    EXPECT_EQ(s->ask(":SYST:ERR?"), "-230,\"Data corrupt or stale\"");
    // Each connection has its own queue.
    auto other = script();
    other->send(":NOPE\n");
    EXPECT_EQ(s->ask(":SYST:ERR?"), "0,\"No error\"");
    EXPECT_EQ(other->ask(":SYST:ERR?"), "-113,\"Undefined header\"");
}

TEST_F(ControlPortTest, WaveformQueriesGiveTheShownFramesSamplesExactly) {
    // CH2 clipped once, which leaves it without a frequency: the answer says "not there".
    port->answer = frame_text([](int k) { return sine(k, 50, 3000); },
                              [](int k) { return k == 7 ? 0 : sine(k, 20, 9000); });
    auto s = script();
    // The frame is made at 2 V/div; the panel then moves on, and the answers keep the frame's.
    ASSERT_EQ(s->ask(":STOP;:CHAN2:SCAL 2;:TIM:SCAL 5ms;:SING;:CHAN2:SCAL 0.5;:FRAM:COUN?"), "1");
    const Frame& shown = window->shown_frame();
    const FrameSamples samples = shown.samples();
    ASSERT_FLOAT_EQ(samples.Ch2_scale, 0.04f);

    for (int channel : {1, 2}) {
        SCOPED_TRACE(channel);
        const ChannelSamples& ch = channel == 1 ? samples.ch1 : samples.ch2;
        s->send(":WAV:SOUR CH" + std::to_string(channel) + "\n");
        const std::string preamble = s->ask(":WAV:PRE?");
        const QStringList fields = QString::fromStdString(preamble).split(',');
        ASSERT_EQ(fields.size(), 10) << preamble;
        EXPECT_EQ(fields[2].toInt(), kDrawnSampleCount);
        const double xinc = fields[4].toDouble(), xorigin = fields[5].toDouble();
        const double yinc = fields[7].toDouble(), yorigin = fields[8].toDouble();
        const double yref = fields[9].toDouble();
        EXPECT_EQ(xinc, static_cast<double>(samples.Tbase_scale));
        EXPECT_EQ(xorigin, samples.time(kFirstDrawnSample));

        const std::string bytes = s->block(":WAV:DATA?");
        ASSERT_EQ(bytes.size(), 2u * kDrawnSampleCount);
        const std::string volts = s->ask(":WAVeform:VOLTs?");
        const QStringList volt_fields = QString::fromStdString(volts).split(',');
        ASSERT_EQ(volt_fields.size(), kDrawnSampleCount);
        for (int i = 0; i < kDrawnSampleCount; ++i) {
            const int k = kFirstDrawnSample + i;
            const auto count = static_cast<uint16_t>(
                static_cast<unsigned char>(bytes[2 * static_cast<std::size_t>(i)]) |
                static_cast<unsigned char>(bytes[2 * static_cast<std::size_t>(i) + 1]) << 8);
            ASSERT_EQ(count, ch.raw[static_cast<std::size_t>(k)]) << k;
            EXPECT_EQ((count - yref) * yinc + yorigin, ch.volts[static_cast<std::size_t>(k)]) << k;
            EXPECT_EQ(volt_fields[i].toDouble(), ch.volts[static_cast<std::size_t>(k)]) << k;
        }
        const Measurements m = measure_channel(ch, samples.Tbase_scale);
        EXPECT_EQ(s->ask(":MEAS:VPP? CH" + std::to_string(channel) + ";FREQ? CH" +
                         std::to_string(channel)),
                  scpi_number(m.peak_to_peak) + ";" +
                      (m.frequency ? scpi_number(*m.frequency) : std::string(kScpiNotANumber)));
    }
    EXPECT_EQ(s->ask(":SYST:ERR?"), "0,\"No error\"");
}

TEST_F(ControlPortTest, WaitingForAFrameHoldsOnlyItsOwnConnection) {
    port->answer = frame_text([](int k) { return sine(k, 50, 3000); },
                              [](int k) { return sine(k, 20, 9000); });
    auto waiter = script();
    auto other = script();
    waiter->send(":STOP;:FRAM:WAIT? 10;:FRAM:COUN?;*IDN?\n");
    EXPECT_EQ(waiter->line(200), "");
    EXPECT_EQ(other->ask("*OPC?"), "1");
    other->send(":SING\n");
    EXPECT_EQ(waiter->line(), "1;1;Orvane,Orvane,-," ORVANE_VERSION);
    // Without a frame within the time: 0, and the connection goes on.
    EXPECT_EQ(waiter->ask(":FRAM:WAIT? 0.05"), "0");
    EXPECT_EQ(waiter->ask(":FRAM:WAIT? 0;*OPC?"), "0;1");
}

TEST_F(ControlPortTest, HostileClientsCostOnlyTheirOwnConnection) {
    auto good = script();
    {
        SCOPED_TRACE("a line over 64 KiB");
        auto s = script();
        s->send(std::string(ControlPort::kMaxLine + 10, 'A'));
        EXPECT_TRUE(s->closed_by_peer());
    }
    {
        SCOPED_TRACE("binary garbage");
        auto s = script();
        std::mt19937 random(7);
        std::string garbage(20000, '\0');
        for (char& c : garbage)
            c = static_cast<char>(random());
        s->send(garbage + "\n");
        EXPECT_EQ(s->ask("*IDN?"), "Orvane,Orvane,-," ORVANE_VERSION);
    }
    {
        SCOPED_TRACE("gone in the middle of its answers");
        port->answer = frame_text([](int k) { return k; }, [](int k) { return -k; });
        auto s = script();
        std::string many;
        for (int i = 0; i < 200; ++i)
            many += ":SING;:WAV:VOLT?;:WAV:DATA?\n";
        s->send(many);
        run_events(20);
        s->socket.abort();
    }
    {
        SCOPED_TRACE("100 connections");
        std::vector<std::unique_ptr<Script>> crowd;
        for (int i = 0; i < 100; ++i)
            crowd.push_back(std::make_unique<Script>(control->port()));
        run_events(5000, [&] { return control->clients() == ControlPort::kMaxClients; });
        int served = 0, refused = 0;
        for (const std::unique_ptr<Script>& s : crowd) {
            s->send("*OPC?\n");
        }
        for (const std::unique_ptr<Script>& s : crowd) {
            const std::string answer = s->line(2000);
            if (answer == "1")
                ++served;
            else if (answer.find("8 clients are connected already") != std::string::npos) {
                ++refused;
                EXPECT_TRUE(s->closed_by_peer());
            }
        }
        // `good` holds one of the eight places.
        EXPECT_EQ(served, static_cast<int>(ControlPort::kMaxClients) - 1);
        EXPECT_EQ(refused, 100 - served);
        crowd.clear();
        run_events(5000, [&] { return control->clients() == 1; });
    }
    EXPECT_EQ(control->clients(), 1u);
    EXPECT_EQ(good->ask("*IDN?"), "Orvane,Orvane,-," ORVANE_VERSION);
    EXPECT_EQ(good->ask("SYST:ERR?"), "0,\"No error\"");
}

// The lines one streaming connection receives, the JSON lines apart from the answers.
struct Received {
    std::vector<std::string> json;
    std::vector<std::string> answers;
};

Received received(Script& s, std::size_t answers, int ms = 5000) {
    Received r;
    while (r.answers.size() < answers) {
        const std::string line = s.line(ms);
        if (line.empty())
            break;
        (line.front() == '{' ? r.json : r.answers).push_back(line);
    }
    return r;
}

TEST_F(ControlPortTest, AStreamingConnectionGetsTheStreamsLinesBetweenWholeAnswers) {
    port->answer = frame_text([](int k) { return sine(k, 50, 3000); },
                              [](int k) { return sine(k, 20, 9000); });
    // A reader of --stream beside it: the same lines, byte for byte.
    FrameStream stream(*window);
    ASSERT_EQ(stream.listen(QHostAddress::LocalHost, 0), "");
    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, stream.port());
    ASSERT_TRUE(run_events(5000, [&] { return stream.clients() == 1; }));

    auto s = script();
    auto quiet = script();
    EXPECT_EQ(s->ask(":STOP;:STREam?;:STRE ON;:STRE?"), "0;1");
    // Each frame's line comes before the answers of the line that made it, and never inside
    // one: a block answer among them still reads whole.
    Received got;
    for (int i = 1; i <= 4; ++i) {
        s->send(":SING;:FRAM:COUN?;:WAV:SOUR CH2;:WAV:VOLT?\n");
        const Received r = received(*s, 1);
        ASSERT_EQ(r.json.size(), 1u) << i;
        ASSERT_EQ(r.answers.size(), 1u);
        EXPECT_TRUE(r.answers[0].starts_with(std::to_string(i) + ";")) << r.answers[0];
        EXPECT_EQ(std::count(r.answers[0].begin(), r.answers[0].end(), ','), kDrawnSampleCount - 1);
        EXPECT_EQ(r.json[0], stream_line(window->shown_frame(), static_cast<uint64_t>(i))
                                 .substr(0, r.json[0].size()));
        got.json.push_back(r.json[0] + "\n");
    }
    // Off: the frames go on, the lines stop; the other connection never had any.
    EXPECT_EQ(s->ask(":STRE OFF;:SING;:FRAM:COUN?;:STRE?"), "5;0");
    EXPECT_EQ(quiet->ask(":FRAM:COUN?"), "5");
    EXPECT_EQ(quiet->ask(":SYST:ERR?"), "0,\"No error\"");

    std::string streamed;
    ASSERT_TRUE(run_events(5000, [&] {
        streamed += reader.readAll().toStdString();
        return std::count(streamed.begin(), streamed.end(), '\n') == 5;
    }));
    std::string expected;
    for (const std::string& line : got.json)
        expected += line;
    EXPECT_EQ(streamed.substr(0, expected.size()), expected);
}

TEST_F(ControlPortTest, AStreamingConnectionThatNeverReadsIsClosedAndTheOthersMissNothing) {
    port->answer = frame_text([](int k) { return sine(k, 50, 3000); },
                              [](int k) { return sine(k, 20, 9000); });
    constexpr qint64 kBound = 256 * 1024;
    ControlPort bounded(*window, kBound);
    ASSERT_EQ(bounded.listen(QHostAddress::LocalHost, 0), "");
    std::vector<std::unique_ptr<Script>> readers;
    for (int i = 0; i < 2; ++i) {
        readers.push_back(std::make_unique<Script>(bounded.port()));
        ASSERT_EQ(readers.back()->ask(":STRE ON;*OPC?"), "1");
    }
    // Small buffers on its side and Qt's, so that the bytes pile up here.
    QTcpSocket stuck;
    stuck.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    stuck.setReadBufferSize(4096);
    stuck.connectToHost(QHostAddress::LocalHost, bounded.port());
    ASSERT_TRUE(run_events(5000, [&] { return bounded.clients() == 3; }));
    stuck.write(":STRE ON\n");
    stuck.flush();
    auto asker = std::make_unique<Script>(bounded.port());

    // The two readers read as they go, as a script does.
    std::vector<std::vector<qint64>> numbers(readers.size());
    const auto take_lines = [&] {
        for (std::size_t i = 0; i < readers.size(); ++i) {
            Script& r = *readers[i];
            r.input += r.socket.readAll();
            for (qsizetype end; (end = r.input.indexOf('\n')) >= 0; r.input.remove(0, end + 1))
                numbers[i].push_back(
                    QJsonDocument::fromJson(r.input.left(end)).object()["frame"].toInteger(-1));
        }
    };
    // Only the clicks make frames: AR's own cycle, due a second after start, would add one to
    // the count on a slow run.
    window->choose_run_mode(false);
    int frames = 0, after_drop = 0;
    while (frames < 3000 && after_drop < 20) {
        window->control<QAbstractButton>("Single_swp")->click();
        ++frames;
        if (bounded.streams_dropped() > 0)
            ++after_drop;
        run_events(1, [] { return false; });
        take_lines();
    }
    EXPECT_EQ(bounded.streams_dropped(), 1u);
    EXPECT_TRUE(run_events(5000, [&] { return bounded.clients() == 3; }));
    ASSERT_TRUE(run_events(10000, [&] {
        take_lines();
        return numbers[0].size() >= static_cast<std::size_t>(frames) &&
               numbers[1].size() >= static_cast<std::size_t>(frames);
    }));
    std::vector<qint64> expected(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        expected[static_cast<std::size_t>(i)] = i + 1;
    for (const std::vector<qint64>& n : numbers)
        EXPECT_EQ(n, expected);
    EXPECT_EQ(asker->ask(":FRAM:COUN?"), std::to_string(frames));
}

// What the dialog shows when opened now: the window's trigger, as the dialog would set it.
std::optional<TriggerSettings> dialog_shows(Orvane& window) {
    std::optional<TriggerSettings> shown;
    window.frame_tools->exec_trigger = [&](TriggerDialog& d) {
        shown = d.settings();
        return false;
    };
    window.frame_tools->trigger->trigger();
    return shown;
}

TEST_F(ControlPortTest, TriggerCommandsSetWhatTheDialogSets) {
    // A sine around mid-scale at 1 V/div: rising through 0 V in every frame, never near 9 V.
    port->answer = frame_text([](int k) { return sine(k, 50, 3000); },
                              [](int k) { return sine(k, 20, 9000); });
    auto s = script();
    EXPECT_EQ(s->ask(":STOP;:TRIG:MODE?;STAT?"), "OFF;NONE");
    EXPECT_EQ(s->ask(":SING;:TRIG:STAT?"), "OFF");

    // Settings made while it is off wait for a mode.
    s->send(":TRIG:SOUR CH2;LEV -250mV;SLOP FALL;POS 25;HYST 0.5\n");
    EXPECT_EQ(s->ask(":TRIG:MODE?;SOUR?;LEV?;SLOP?;POS?;HYST?"), "OFF;CH2;-0.25;FALL;25;0.5");
    EXPECT_EQ(dialog_shows(*window), std::nullopt);
    s->send(":TRIG:MODE NORM\n");
    TriggerSettings want{TriggerSource::Ch2, TriggerSlope::Falling, -0.25, 0.5, 0.25,
                         TriggerMode::Normal};
    EXPECT_EQ(s->ask(":TRIG:MODE?"), "NORM");
    EXPECT_EQ(window->overlays().trigger_stage().settings(), want);
    EXPECT_EQ(dialog_shows(*window), want);

    struct TriggerStep {
        std::string scpi;
        std::optional<TriggerSettings> after;
        std::string error = "0,\"No error\"";
    };
    TriggerSettings rising = want;
    rising.slope = TriggerSlope::Rising;
    rising.source = TriggerSource::Ch1;
    TriggerSettings level = rising;
    level.level = 9.5;
    TriggerSettings single = level;
    single.mode = TriggerMode::Single;
    const std::vector<TriggerStep> steps = {
        {":TRIG:SLOP RIS;SOUR CH1", rising},
        // Ten divisions of 1 V either way, and no further.
        {":TRIG:LEV 10.5", rising, "-222,\"Data out of range\""},
        {":TRIG:LEV 9.5", level},
        {":TRIG:MODE OFF", std::nullopt},
        {":TRIG:MODE SINGLE", single},
        {":TRIG:MODE BOTH", single, "-224,\"Illegal parameter value\""},
    };
    for (const TriggerStep& step : steps) {
        SCOPED_TRACE(step.scpi);
        s->send(step.scpi + "\n");
        EXPECT_EQ(s->ask(":SYST:ERR?"), step.error);
        EXPECT_EQ(window->overlays().trigger_stage().settings(), step.after);
        EXPECT_EQ(dialog_shows(*window), step.after);
    }

    // Whether the last frame triggered, whether it was shown or not.
    EXPECT_EQ(s->ask(":TRIG:MODE NORM;:SING;:TRIG:STAT?"), "UNTRIGGERED");
    EXPECT_EQ(s->ask(":TRIG:MODE AUTO;:SING;:TRIG:STAT?"), "UNTRIGGERED");
    // The frame Normal kept back was not shown, and is not counted.
    EXPECT_EQ(s->ask(":TRIG:LEV 0;:SING;:TRIG:STAT?;:FRAM:COUN?"), "TRIGGERED;3");
    EXPECT_TRUE(window->shown_frame().triggered());
    EXPECT_EQ(s->ask(":TRIG:MODE OFF;:SING;:TRIG:STAT?"), "OFF");
}

TEST_F(ControlPortTest, StopConditionsRecordingAndLogAsTheMenuSetsThem) {
    port->answer = frame_text([](int k) { return sine(k, 50, 3000); },
                              [](int k) { return sine(k, 20, 9000); });
    KeptFrames& kept = *window->frame_tools->kept_frames;
    auto s = script();

    // The same condition twice is one.
    ASSERT_EQ(
        s->ask(":STOPW \"CH1.vpp>2.5\";:STOPW 'ch2.freq < 45 Hz';:STOPW \"CH1.vpp>2.5\";*OPC?"),
        "1");
    ASSERT_EQ(kept.stop_conditions().size(), 2u);
    EXPECT_EQ(s->ask(":STOPW?"), "\"" + kept.stop_conditions()[0].text + "\",\"" +
                                     kept.stop_conditions()[1].text + "\"");
    EXPECT_FALSE(kept.stop_status().isEmpty());
    s->send(":STOPW \"CH3.vpp>1\";:STOPW CH1>2\n");
    EXPECT_EQ(s->ask(":SYST:ERR?;:SYST:ERR?;:SYST:ERR?"),
              "-224,\"Illegal parameter value\";-151,\"Invalid string data\";0,\"No error\"");
    EXPECT_EQ(s->ask(":STOPW:CLE;:STOPW?"), "\"\"");
    EXPECT_TRUE(kept.stop_conditions().empty());
    // A condition met ends the run, as the dialog's would.
    EXPECT_EQ(s->ask(":STOPW \"CH1>0.1\";:RUN;:ACQ:STAT?"), "RUN");
    window->Timer1_Timer();
    EXPECT_EQ(s->ask(":ACQ:STAT?"), "STOP");
    s->send(":STOPW:CLE\n");

    // Without a folder or file from the command line there is nothing to record into.
    EXPECT_EQ(s->ask(":REC ON;:LOG ON;:REC?;:LOG?;:SYST:ERR?;:SYST:ERR?"),
              "0;0;-221,\"Settings conflict\";-221,\"Settings conflict\"");
    control->record_folder = path("rec");
    control->log_file = path("frames.db");
    EXPECT_EQ(s->ask(":REC ON;:LOG:STAT ON;:REC:STAT?;:LOG?"), "1;1");
    EXPECT_TRUE(kept.record_action->isChecked());
    EXPECT_TRUE(kept.log_action->isChecked());
    EXPECT_EQ(s->ask(":SING;:REC OFF;:LOG OFF;:REC?;:LOG:STAT?;:SYST:ERR?"), "0;0;0,\"No error\"");
    EXPECT_FALSE(kept.record_action->isChecked());
    EXPECT_FALSE(kept.log_action->isChecked());
    EXPECT_EQ(QDir(path("rec")).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(QFileInfo(path("frames.db")).size() > 0);
    // On again, into the same folder.
    EXPECT_EQ(s->ask(":REC ON;:SING;:REC?"), "1");
    EXPECT_EQ(QDir(path("rec")).entryList(QDir::Files).size(), 2);
    // A folder that cannot be made.
    write_file("file", "x");
    control->record_folder = path("file");
    EXPECT_EQ(s->ask(":REC OFF;:REC ON;:REC?;:SYST:ERR?"), "0;-200,\"Execution error\"");
}

} // namespace
} // namespace orvane::testing
