// The "Exchange" setting read as a folder or a service address: what is an address, which are
// refused, and that http:// reaches only this machine.
#include "ServiceAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace orvfftp;

// Each setting is classified once. The columns after the refusal matter only for services; in the
// other rows they are fillers.
TEST(ServiceAddress, SettingsAreFoldersAddressesOrRefused) {
    struct Case {
        const char* setting;
        ExchangePlace place;
        FO_STATUS refusal; // for Refused
        bool secure;
        const char* host;
        uint16_t port;
        const char* basePath;
    };
    const Case cases[] = {
        {"C:\\ProgramData\\Orv\\Trazzle\\Exchange", ExchangePlace::Folder, 0, false, "", 0, ""},
        {"\\\\server\\share\\Exchange", ExchangePlace::Folder, 0, false, "", 0, ""},
        {"Z:\\https\\x", ExchangePlace::Folder, 0, false, "", 0, ""},
        {"exchange", ExchangePlace::Folder, 0, false, "", 0, ""},
        {"https://exchange.example.net", ExchangePlace::Service, 0, true, "exchange.example.net",
         443, "/"},
        {"HTTPS://Exchange.Example.net:8443/trazzle", ExchangePlace::Service, 0, true,
         "Exchange.Example.net", 8443, "/trazzle/"},
        {"https://exchange.example.net/a/b/", ExchangePlace::Service, 0, true,
         "exchange.example.net", 443, "/a/b/"},
        {"https://[2001:db8::7]:9000/", ExchangePlace::Service, 0, true, "2001:db8::7", 9000, "/"},
        {"http://127.0.0.1:8080/", ExchangePlace::Service, 0, false, "127.0.0.1", 8080, "/"},
        {"http://127.200.3.4", ExchangePlace::Service, 0, false, "127.200.3.4", 80, "/"},
        {"http://localhost:5000", ExchangePlace::Service, 0, false, "localhost", 5000, "/"},
        {"http://LocalHost:5000", ExchangePlace::Service, 0, false, "LocalHost", 5000, "/"},
        {"http://[::1]:8080/x", ExchangePlace::Service, 0, false, "::1", 8080, "/x/"},
        {"http://[0:0:0:0:0:0:0:1]:8080", ExchangePlace::Service, 0, false, "0:0:0:0:0:0:0:1",
         8080, "/"},
        // http to anything but this machine: no password crosses a network in the clear.
        {"http://exchange.example.net/", ExchangePlace::Refused, FO_ERROR_INSECURE_ADDRESS, false, "", 0, ""},
        {"http://192.0.2.10:8080/", ExchangePlace::Refused, FO_ERROR_INSECURE_ADDRESS, false, "", 0, ""},
        {"http://128.0.0.1/", ExchangePlace::Refused, FO_ERROR_INSECURE_ADDRESS, false, "", 0, ""},
        {"http://localhost.example.net/", ExchangePlace::Refused, FO_ERROR_INSECURE_ADDRESS, false, "", 0, ""},
        {"http://127.0.0.1.example.net/", ExchangePlace::Refused, FO_ERROR_INSECURE_ADDRESS, false, "", 0, ""},
        {"http://[::2]/", ExchangePlace::Refused, FO_ERROR_INSECURE_ADDRESS, false, "", 0, ""},
        {"http://[::ffff:127.0.0.1]/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        // Not addresses the library can use.
        {"ftp://exchange.example.net/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https:///path", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://user:pw@exchange.example.net/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://exchange.example.net:0/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://exchange.example.net:65536/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://exchange.example.net:/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://exchange.example.net:80a/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://exchange.example.net/a?b=1", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://exchange.example.net/a#b", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://exchange.example.net/a b", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://exchange.example.net/%zz", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://exchange..example.net/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://exch_ange.example.net/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://[::1/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://[1:2:3:4:5:6:7:8:9]/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
        {"https://[1::2::3]/", ExchangePlace::Refused, FO_ERROR_BAD_ADDRESS, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        ServiceAddress address;
        // A marker that no row expects as a host, so a write to the address on a folder or a
        // refusal shows up.
        address.host = "unchanged";
        FO_STATUS refusal = FO_OK;
        // The assertion ends the whole test on a wrong place, since the checks below depend on
        // which of the three it is.
        ASSERT_EQ(ClassifyExchangeSetting(c.setting, address, &refusal), c.place);
        if (c.place == ExchangePlace::Refused) {
            EXPECT_EQ(refusal, c.refusal);
        }
        // Folders and refusals must leave the address as it was. The rows' remaining columns are
        // not compared for them.
        if (c.place != ExchangePlace::Service) {
            EXPECT_EQ(address.host, "unchanged");
            continue;
        }
        EXPECT_EQ(address.secure, c.secure);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.basePath, c.basePath);
    }
}

TEST(ServiceAddress, AnAddressPastTheLimitIsRefused) {
    // The 29 characters before the path come on top of a path that alone has the full permitted
    // length, so the setting as a whole is too long. The path is plain letters and gives no other
    // reason for a refusal.
    std::string setting = "https://exchange.example.net/" + std::string(kMaxServiceAddressLength, 'a');
    ServiceAddress address;
    FO_STATUS refusal = FO_OK;
    EXPECT_EQ(ClassifyExchangeSetting(setting.c_str(), address, &refusal), ExchangePlace::Refused);
    EXPECT_EQ(refusal, FO_ERROR_BAD_ADDRESS);
    // The host has a limit of its own, and this one is a single character past it.
    std::string longHost = "https://" + std::string(kMaxServiceHostLength + 1, 'a') + "/";
    EXPECT_EQ(ClassifyExchangeSetting(longHost.c_str(), address, &refusal), ExchangePlace::Refused);
}

// The host is judged by its text, in the form without brackets or port.
TEST(ServiceAddress, LoopbackHostsAreExactlyThisMachine) {
    // The whole range that begins with 127 counts, not just 127.0.0.1. So do localhost in any case
    // and the longer spellings of ::1, with a written zero or with all eight groups.
    for (const char* host : {"127.0.0.1", "127.255.255.254", "localhost", "LOCALHOST", "::1",
                             "0::1", "0:0:0:0:0:0:0:1"})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    // Near misses: the neighbouring range, three parts instead of four, a trailing dot, a part
    // above 255, a leading zero, IPv6 addresses other than ::1, and a name that merely begins with
    // localhost. The empty host is refused as well.
    for (const char* host : {"126.0.0.1", "127.0.0", "127.0.0.1.", "127.0.0.256", "0127.0.0.1",
                             "::", "::0:2", "1::1", "localhost6", "", "example.net"})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

} // namespace
