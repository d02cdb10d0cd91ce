// NSM_URL as the session client takes it, and which messages it takes for the server's.
#include "session/NsmServerAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One URL and the outcome expected of it. pszWhy serves twice: it is the exact reason text, and
// its being empty marks the row as one where an address must come back.
struct UrlCase {
    const char* pszName;
    const char* pszUrl;
    const char* pszWhy; // empty for a URL that can be used
};

class NsmServerAddressUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(NsmServerAddressUrl, IsTakenOrRefusedWithTheReason) {
    std::string why;
    const std::optional<CNsmServerAddress> address =
        CNsmServerAddress::FromUrl(GetParam().pszUrl, why);
    // An address must be present exactly when the row gives no reason: "NoPort" expects none,
    // "ByName" expects one.
    EXPECT_EQ(address.has_value(), *GetParam().pszWhy == '\0');
    // Compared for usable URLs too, so a successful FromUrl must leave the reason empty.
    EXPECT_EQ(why, GetParam().pszWhy);
}

// Compared as a whole, so a change to the wording FromUrl gives must be made here as well.
constexpr const char* kNotUdp = "NSM_URL is not an OSC address over UDP (osc.udp://HOST:PORT/)";

INSTANTIATE_TEST_SUITE_P(Urls, NsmServerAddressUrl,
                         ::testing::Values(UrlCase{"ByName", "osc.udp://localhost:15000/", ""},
                                           UrlCase{"ByNumber", "osc.udp://127.0.0.1:15000/", ""},
                                           UrlCase{"Empty", "", kNotUdp},
                                           UrlCase{"NoScheme", "localhost:15000", kNotUdp},
                                           UrlCase{"Tcp", "osc.tcp://localhost:15000/", kNotUdp},
                                           UrlCase{"NoPort", "osc.udp://localhost/",
                                                   "NSM_URL names no host and port"}),
                         [](const auto& test) { return std::string(test.param.pszName); });

struct SourceCase {
    const char* pszName;
    const char* pszHost;
    const char* pszPort;
    bool bServer;
};

class NsmServerAddressSource : public ::testing::TestWithParam<SourceCase> {};

// The server on this machine under its loopback address: a message may come back from any
// loopback address, and an IPv6 socket gives an IPv4 one with its prefix.
TEST_P(NsmServerAddressSource, IsTheServersOnlyFromItsHostAndPort) {
    std::string why;
    const std::optional<CNsmServerAddress> address =
        CNsmServerAddress::FromUrl("osc.udp://127.0.1.1:15000/", why);
    // Stops here when there is no address, since the next line dereferences the optional.
    ASSERT_TRUE(address) << why;
    EXPECT_EQ(address->IsServer(GetParam().pszHost, GetParam().pszPort), GetParam().bServer);
}

// The refused rows each change one thing: "AnotherPort" keeps the host, so loopback alone is not
// enough, and "AnotherHost" keeps port 15000.
INSTANTIATE_TEST_SUITE_P(
    Sources, NsmServerAddressSource,
    ::testing::Values(SourceCase{"TheServer", "127.0.1.1", "15000", true},
                      SourceCase{"AnotherLoopback", "127.0.0.1", "15000", true},
                      SourceCase{"MappedIpv4", "::ffff:127.0.0.1", "15000", true},
                      SourceCase{"Ipv6Loopback", "::1", "15000", true},
                      SourceCase{"AnotherPort", "127.0.1.1", "15001", false},
                      SourceCase{"AnotherHost", "192.0.2.7", "15000", false}),
    [](const auto& test) { return std::string(test.param.pszName); });

// The counterpart of the loopback rows: for a server at a non-loopback address, a loopback sender
// is refused.
TEST(NsmServerAddress, AServerElsewhereIsOnlyItsOwnAddress) {
    std::string why;
    const std::optional<CNsmServerAddress> address =
        CNsmServerAddress::FromUrl("osc.udp://192.0.2.7:15000/", why);
    ASSERT_TRUE(address) << why;
    EXPECT_TRUE(address->IsServer("192.0.2.7", "15000"));
    // The port is the server's own, so only the host can be what refuses this one.
    EXPECT_FALSE(address->IsServer("127.0.0.1", "15000"));
}

} // namespace
