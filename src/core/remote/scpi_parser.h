#pragma once
// The control port's language: SCPI-style lines as lab scripts send them to bench instruments,
// read into requests without touching anything. Headers match in their short form (the
// capitals of a mnemonic) or their long one, in any case; a line holds commands separated by
// ';', and a header that starts with neither ':' nor '*' after the first continues the path of
// the one before it. What cannot be read becomes an error with its standard code, in the place
// of the command it came from, so that a script reading the error queue sees them in order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class ScpiId : uint8_t {
    Idn,
    Rst,
    Cls,
    Opc,
    OpcQuery,
    Error,
    Run,
    Stop,
    Single,
    AcquireState,
    ChannelScale,
    ChannelCoupling,
    ChannelPosition,
    TimebaseScale,
    DisplayMode,
    Measure,
    WaveformSource,
    WaveformData,
    WaveformPreamble,
    WaveformVolts,
    FrameCount,
    FrameWait,
    Stream,
    TriggerMode,
    TriggerSource,
    TriggerLevel,
    TriggerSlope,
    TriggerPosition,
    TriggerHysteresis,
    TriggerStatus,
    StopWhen,
    StopWhenClear,
    Record,
    Log,
};

// What a command takes after its header.
enum class ScpiArg : uint8_t {
    None,
    Volts,   // a number, optionally with V, mV or uV
    Seconds, // a number, optionally with s, ms, us or ns
    Integer,
    Choice,  // one of the row's choices, each in its long or short form
    Channel, // CH1 or CH2
    Boolean, // ON, OFF, 1 or 0: choice 1 for on
    Level,   // volts as for Volts, any finite figure (the port knows the range)
    Number,  // a plain number, within the row's range
    String,  // in double or single quotes, the quote doubled inside; into `text`
};

struct ScpiCommandRow {
    // As the manual writes it: ":CHANnel<n>:SCALe <volts>". `<n>` is a channel suffix (1 or 2,
    // 1 when left out), `<name>` a measurement's name, and a last word in brackets
    // (":RECord[:STATe]") may be left out.
    std::string_view syntax;
    ScpiId id;
    ScpiArg arg;
    std::string_view choices = {}; // "DC|GND|AC" for ScpiArg::Choice
};

// Every command the port knows, in the manual's order.
extern const std::array<ScpiCommandRow, 50> kScpiCommands;

struct ScpiRequest {
    ScpiId id;
    bool query = false;
    int channel = 0; // from the header's suffix or a CH<n> argument; 0 where none is named
    int choice = 0;  // the index of the choice, or of the measurement in kMeasurementFields
    double number = 0;
    std::string text; // a String argument, unquoted
};

// One command of a line: a request, or the error code that stands in its place.
struct ScpiItem {
    std::optional<ScpiRequest> request;
    int error = 0;
};

// The commands of one line, without its line end. An empty line or an empty command between
// two ';' is nothing.
std::vector<ScpiItem> parse_scpi_line(std::string_view line);

// The standard text of an error code ("Undefined header"); empty for a code not used here.
std::string_view scpi_error_text(int code);

// Errors waiting for SYSTem:ERRor?, oldest first. When full, the newest gives its place to
// -350, so that a script learns that some were lost.
class ScpiErrorQueue {
  public:
    static constexpr std::size_t kCapacity = 16;
    void push(int code);
    // The oldest as `-113,"Undefined header"`, or `0,"No error"`.
    std::string pop();
    void clear() { codes_.clear(); }
    std::size_t size() const { return codes_.size(); }

  private:
    std::deque<int> codes_;
};

// The row of the panel's volts/div (core/panel/front_panel.h) that is exactly `volts`; none for
// any other figure, the nearest included, so that a script never gets a setting it did not ask
// for.
std::optional<int> vdiv_row_of(double volts);
std::optional<int> tbase_row_of(double seconds);
// Volts/div and seconds/div of a row, as the panel's labels give them.
double vdiv_volts(int row);
double tbase_seconds(int row);

// A number as an answer: the shortest text that reads back as the same double, with a point.
std::string scpi_number(double value);
// SCPI's "not a number", for a measurement that is not there.
inline constexpr std::string_view kScpiNotANumber = "9.91E+37";

// An IEEE 488.2 definite-length block: '#', the count of length digits, the length, the bytes.
std::string definite_length_block(std::string_view bytes);
// 16-bit counts, little-endian.
std::string little_endian_counts(std::span<const uint16_t> counts);

} // namespace orvane
