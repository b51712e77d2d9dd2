// The control port on a fake instrument: settings by SCPI against the same clicks on a second
// window, the frame's samples as a block and as volts, waiting for a frame while others are
// served, and clients that misbehave.

#include "core/analysis/measurements.h"
#include "core/frame/frame_samples.h"
#include "core/remote/scpi_parser.h"
#include "support/orvane_fixture.h"
#include "support/sim_process.h"
#include "support/synthetic_frame.h"
#include "window/control_port.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTcpSocket>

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

} // namespace
} // namespace orvane::testing
