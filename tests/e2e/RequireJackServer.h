// Ends a test (from its body or its SetUp) whose JACK server is not running: as a failure with
// the reason where a server is required (CJackServer::IsRequired: on CI with jackd installed),
// else as a skip, so that a machine without JACK still runs the rest of the suite.
#pragma once

#include "e2e/JackServer.h"

#include <gtest/gtest.h>

#define VX_REQUIRE_JACK_SERVER(server)                                                             \
    do {                                                                                           \
        if (!(server).IsRunning()) {                                                               \
            if (CJackServer::IsRequired())                                                         \
                FAIL() << "the JACK server did not start: " << (server).Why();                     \
            GTEST_SKIP() << "JACK is not available here: " << (server).Why();                      \
        }                                                                                          \
    } while (false)
