// What the port dialog says about adapters and devices, and the advice for a device the account
// may not open.

#include "platform/adapter_texts.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::testing {
namespace {

const std::string kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";

SerialDevice ftdi() {
    return {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A1B2C3", 0x0403, 0x6001, kById};
}
SerialDevice pico() {
    return {"/dev/ttyACM0", "Pico", "Raspberry Pi", "E6614C", 0x2e8a, 0x000a, ""};
}
SerialDevice uart() {
    return {"/dev/ttyS0", "", "", "", std::nullopt, std::nullopt, ""};
}

struct SummaryCase {
    const char* name;
    SerialDevice device;
    std::string summary;
};

class AdapterSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(AdapterSummary, SaysOnlyWhatIsKnown) {
    EXPECT_EQ(adapter_summary(GetParam().device), GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterSummary,
    ::testing::Values(
        SummaryCase{"Everything", ftdi(),
                    "/dev/ttyUSB0, FT232R USB UART, FTDI, serial A1B2C3, USB 0403:6001, by-id "
                    "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"},
        SummaryCase{"NoById", pico(),
                    "/dev/ttyACM0, Pico, Raspberry Pi, serial E6614C, USB 2e8a:000a"},
        SummaryCase{"ManufacturerRepeatsDescription",
                    {"/dev/ttyACM1", "Arduino", "Arduino", "", std::nullopt, std::nullopt, ""},
                    "/dev/ttyACM1, Arduino"},
        SummaryCase{"VendorWithoutProduct",
                    {"/dev/ttyUSB1", "", "", "", 0x1a86, std::nullopt, ""},
                    "/dev/ttyUSB1"},
        SummaryCase{"PlainUart", uart(), "/dev/ttyS0"}),
    RowName());

TEST(FoundAdapters, ListsAdaptersOnlyAndSaysSoWhenThereAreNone) {
    EXPECT_EQ(found_adapters_text({uart(), ftdi(), pico()}),
              "Found: " + adapter_summary(ftdi()) + "; " + adapter_summary(pico()));
    EXPECT_EQ(found_adapters_text({uart()}), "No USB-serial adapter found");
    EXPECT_EQ(found_adapters_text({}), "No USB-serial adapter found");
}

TEST(PortTip, NamesTheDeviceWhetherItIsThereAndWhichAdapterItIs) {
    const std::vector<SerialDevice> found{uart(), ftdi()};
    EXPECT_EQ(adapter_for(found, "/dev/ttyUSB0"), &found[1]);
    EXPECT_EQ(adapter_for(found, "/dev/ttyS0"), nullptr) << "a plain UART is no adapter";
    EXPECT_EQ(adapter_for(found, "/dev/ttyUSB7"), nullptr);

    EXPECT_EQ(port_tip_text(3, kById, true, &found[1]),
              "Port 3 opens " + kById + " (present)\n" + adapter_summary(ftdi()));
    EXPECT_EQ(port_tip_text(1, "/dev/ttyS0", true, nullptr), "Port 1 opens /dev/ttyS0 (present)");
    EXPECT_EQ(port_tip_text(2, "/dev/ttyS1", false, nullptr),
              "Port 2 opens /dev/ttyS1 (not present)");
    EXPECT_EQ(link_action_text(3, ftdi()), "Port 3: /dev/ttyUSB0 (FT232R USB UART)");
    EXPECT_EQ(link_action_text(4, uart()), "Port 4: /dev/ttyS0");
}

struct AdviceCase {
    const char* name;
    DeviceAccess access;
    std::string advice;
};

class AccessAdvice : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(AccessAdvice, SaysHowToGetAccessOnDebian) {
    EXPECT_EQ(access_advice(GetParam().access), GetParam().advice);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccessAdvice,
    ::testing::Values(
        AdviceCase{"NotInTheGroup",
                   {"/dev/ttyUSB0", "dialout", true, "ann", false, false},
                   "/dev/ttyUSB0 belongs to the group dialout: sudo adduser ann dialout, then log "
                   "out and in again"},
        AdviceCase{"AddedAfterThisLogin",
                   {"/dev/ttyUSB0", "dialout", true, "ann", true, false},
                   "ann was added to the group dialout after this login: log out and in again"},
        AdviceCase{"InTheGroupYetRefused",
                   {"/dev/ttyUSB0", "dialout", true, "ann", true, true},
                   "/dev/ttyUSB0 belongs to the group dialout, of which ann is a member, yet it "
                   "may not be opened"},
        AdviceCase{"GroupMayNotOpen",
                   {"/dev/ttyUSB0", "dialout", false, "ann", false, false},
                   "only the owner of /dev/ttyUSB0 may open it; a udev rule can give it to a "
                   "group such as dialout"}),
    RowName());

} // namespace
} // namespace orvane::testing
