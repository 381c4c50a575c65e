// A booted library with the network options cleared, the stack's memory on
// the C library (so it outlives each test's console heap) and the stack's
// console text captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "net_boot.h"
#include "yxlib.h"
#include "yxfw_net.h"

inline std::string& net_console_text() {
    static std::string text;
    return text;
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        net_boot_on_c_library();
        std::memset(&netsettings, 0, sizeof netsettings);
        users_clear();
        init_calls = 0;
        PPPDEBUG = 0;
        conlastchar = '\n';
        net_console_text().clear();
        ns_console_sink = [](const char* t) { net_console_text() += t; };
    }
    void TearDown() override { ns_console_sink = nullptr; }
};
